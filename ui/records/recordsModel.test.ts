import { describe, expect, test } from 'vitest';

import type { AttestationKind, AuditEntry, Verdict } from '../api/commands';
import { en } from '../i18n/en';
import { lookup, translateWith, type Dictionary } from '../i18n/translate';
import {
  applyRecordsFilter,
  asksForSetup,
  declarationClass,
  latestDeclaration,
  localizedEntryName,
  type RecordsFilter,
} from './recordsModel';
import { analysis, attestation, entry } from './testData';

const t = (key: string) => translateWith({ en }, 'en', key);
// A second language, with its own words for the two prefixes.
const de: Dictionary = { audit: { stampedPrefix: 'Gestempelt:', attestationPrefix: 'Erklärung:' } };
const tDe = (key: string) => lookup(de, key) ?? key;

describe('localizedEntryName', () => {
  // the back end names its own entries "Stamped: <name>", "Attestation: <name>" and
  // "Compliance Assessment"
  test.each([
    ['Stamped: holiday.jpg', 'Stamped: holiday.jpg', 'Gestempelt: holiday.jpg'],
    ['Attestation: song.mp3', 'Declaration: song.mp3', 'Erklärung: song.mp3'],
    ['Attestation: Stamped: a.png', 'Declaration: Stamped: a.png', 'Erklärung: Stamped: a.png'],
    ['Compliance Assessment', 'Compliance Assessment', 'Compliance Assessment'],
    ['Stamped:x.jpg', 'Stamped:x.jpg', 'Stamped:x.jpg'],
    ['photo Stamped: 2.jpg', 'photo Stamped: 2.jpg', 'photo Stamped: 2.jpg'],
    ['stamped: lower.jpg', 'stamped: lower.jpg', 'stamped: lower.jpg'],
  ])('%s', (stored, inEnglish, inGerman) => {
    expect(localizedEntryName(stored, t)).toBe(inEnglish);
    expect(localizedEntryName(stored, tDe)).toBe(inGerman);
  });
});

describe('latestDeclaration', () => {
  test('takes the greatest createdAt, and the first of several equal ones', () => {
    const first = attestation(1, 9, 'confirm', 200);
    const second = attestation(2, 9, 'correctToAi', 200);
    const older = attestation(3, 9, 'annotate', 100);
    expect(latestDeclaration([older, first, second])).toBe(first);
    expect(latestDeclaration([second, first])).toBe(second);
    expect(latestDeclaration([first, attestation(4, 9, 'annotate', 201)])?.id).toBe(4);
  });

  test('nothing for no declarations', () => {
    expect(latestDeclaration(undefined)).toBeNull();
    expect(latestDeclaration([])).toBeNull();
  });
});

describe('declarationClass', () => {
  const rows: [AttestationKind, Verdict | null, string, string][] = [
    ['correctToAi', 'likelyauthentic', 'tag-ai', 'AI-generated'],
    ['correctToAi', null, 'tag-ai', 'AI-generated'],
    ['correctToAuthentic', 'likelyai', 'tag-authentic', 'authentic'],
    ['correctToAuthentic', null, 'tag-authentic', 'authentic'],
    ['annotate', 'likelyauthentic', 'tag-partly', 'partly AI'],
    ['annotate', null, 'tag-partly', 'partly AI'],
    ['confirm', 'likelyai', 'tag-ai', 'AI-generated'],
    ['confirm', 'leansai', 'tag-ai', 'AI-generated'],
    ['confirm', 'likelyauthentic', 'tag-authentic', 'authentic'],
    ['confirm', 'leansauthentic', 'tag-authentic', 'authentic'],
    ['confirm', 'partialai', 'tag-partly', 'partly AI'],
    ['confirm', 'inconclusive', 'tag-neutral', 'not decided'],
    ['confirm', null, 'tag-neutral', 'not decided'],
  ];
  test.each(rows)('%s over %s', (kind, verdict, className, text) => {
    const shown = declarationClass(attestation(1, 1, kind, 1), verdict === null ? null : analysis(verdict));
    expect(shown.className).toBe(className);
    expect(t(shown.key)).toBe(text);
  });
});

describe('applyRecordsFilter', () => {
  const names = (list: AuditEntry[]) => list.map((e) => e.id);
  const at = (p: number | null, id: number) => entry(id, { analysis: analysis('inconclusive', p) });
  const list: AuditEntry[] = [
    at(0.4, 10),
    entry(9, { fileType: 'stamp', fileName: 'Stamped: file-2.jpg' }),
    at(0.9, 8),
    entry(7, { fileType: 'attestation', fileName: 'Attestation: file-2.jpg' }),
    at(0.4, 6),
    entry(5), // recorded, analysis failed or not run
    at(null, 4), // a score that was not a number
    entry(3, { fileType: 'assessment', fileName: 'Compliance Assessment' }),
    at(0.9, 2),
  ];
  const sorted = (sortKey: RecordsFilter['sortKey'], searchQuery = '') =>
    names(applyRecordsFilter(list, { searchQuery, sortKey }));

  test('newest keeps the order, oldest reverses it', () => {
    expect(sorted('newest')).toEqual([10, 9, 8, 7, 6, 5, 4, 3, 2]);
    expect(sorted('oldest')).toEqual([2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });

  test('AI probability high to low, equal scores and every unscored entry keep their order at the end', () => {
    expect(sorted('aiProbability')).toEqual([8, 2, 10, 6, 9, 7, 5, 4, 3]);
  });

  test('the search looks at the stored name, without case', () => {
    expect(sorted('newest', 'declaration')).toEqual([]);
    expect(sorted('newest', 'ATTESTATION')).toEqual([7]);
    expect(sorted('oldest', 'file-2')).toEqual([2, 7, 9]);
  });

  test('leaves the given list as it was', () => {
    const before = names(list);
    applyRecordsFilter(list, { searchQuery: '', sortKey: 'oldest' });
    applyRecordsFilter(list, { searchQuery: '', sortKey: 'aiProbability' });
    expect(names(list)).toEqual(before);
  });
});

test.each([
  ['model not found: image-check/cf.int8.onnx', true],
  ['Analysis failed: ModelNotFound', true],
  ['FFmpeg not found in the tools folder', true],
  ['ffmpeg not installed', true],
  ['analysis failed: decode error', false],
])('asksForSetup(%j) is %s', (text, asks) => {
  expect(asksForSetup(text)).toBe(asks);
});
