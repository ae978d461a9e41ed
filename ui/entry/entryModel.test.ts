import { afterEach, describe, expect, test } from 'vitest';

import type { AnalysisResult, Attestation, AttestationKind, MediaMetadata, Verdict } from '../api/commands';
import { analysisRows, inferenceTime } from './AnalysisDetails';
import { entryVariant } from './EntryDialog';
import { generatePdfReport, toReportScope } from './report';
import { installFakeShell } from '../test/fakeShell';
import { humanVerdictOf, latestDeclaration } from './verdicts';

const declaration = (id: number, createdAt: number): Pick<Attestation, 'id' | 'createdAt'> => ({ id, createdAt });

afterEach(() => {
  delete window.__kestrinShell;
});

describe('latestDeclaration', () => {
  test.each([
    ['no declarations', [], null],
    ['the greatest createdAt wherever it stands', [declaration(1, 10), declaration(2, 30), declaration(3, 20)], 2],
    ['the last of several with the greatest createdAt', [declaration(1, 30), declaration(2, 30), declaration(3, 5)], 2],
    ['the last of all when every createdAt is equal', [declaration(1, 7), declaration(2, 7), declaration(3, 7)], 3],
  ])('%s', (_, list, id) => {
    expect(latestDeclaration(list)?.id ?? null).toBe(id);
  });
});

describe('humanVerdictOf', () => {
  test.each<[AttestationKind, Verdict | null, Verdict]>([
    ['correctToAi', 'likelyauthentic', 'likelyai'],
    ['correctToAuthentic', 'likelyai', 'likelyauthentic'],
    ['annotate', 'likelyai', 'partialai'],
    ['confirm', 'leansai', 'leansai'],
    ['confirm', 'partialai', 'partialai'],
    ['confirm', null, 'inconclusive'],
  ])('%s over %s gives %s', (kind, model, verdict) => {
    expect(humanVerdictOf({ kind }, model)).toBe(verdict);
  });
});

describe('report scopes', () => {
  test.each([
    [{ kind: 'singleEntry', entryId: 42 } as const, { kind: 'singleEntry', entry_id: 42 }],
    [
      { kind: 'range', fromUnix: 1_700_000_000, toUnix: 1_700_086_399, typeFilter: 'audio' } as const,
      { kind: 'range', from_unix: 1_700_000_000, to_unix: 1_700_086_399, type_filter: 'audio' },
    ],
    [{ kind: 'range', fromUnix: 0, toUnix: 86_399 } as const, { kind: 'range', from_unix: 0, to_unix: 86_399, type_filter: null }],
  ])('toReportScope(%j)', (scope, expected) => {
    expect(toReportScope(scope)).toEqual(expected);
  });

  test('generatePdfReport sends the converted scope, opens the file and returns its path', async () => {
    const shell = installFakeShell({
      generate_pdf_report: () => 'C:\\Users\\a\\Downloads\\report.pdf',
      'plugin:opener|open_path': () => {
        throw 'not allowed';
      },
    });
    await expect(generatePdfReport({ kind: 'singleEntry', entryId: 9 }, 'de')).resolves.toBe('C:\\Users\\a\\Downloads\\report.pdf');
    expect(shell.sent('generate_pdf_report')).toEqual([{ scope: { kind: 'singleEntry', entry_id: 9 }, language: 'de' }]);
    expect(shell.sent('plugin:opener|open_path')).toEqual([{ path: 'C:\\Users\\a\\Downloads\\report.pdf' }]);
  });

  test('a failed report goes to the caller and nothing is opened', async () => {
    const shell = installFakeShell({
      generate_pdf_report: () => {
        throw 'io error: disk full';
      },
    });
    await expect(generatePdfReport({ kind: 'singleEntry', entryId: 9 }, 'en')).rejects.toBe('io error: disk full');
    expect(shell.sent('plugin:opener|open_path')).toEqual([]);
  });
});

function analysis(metadata: MediaMetadata, over: Partial<AnalysisResult> = {}): AnalysisResult {
  return {
    modelName: 'image-check',
    modelVersion: '1',
    aiProbability: 0.5,
    authenticProbability: 0.5,
    verdict: 'inconclusive',
    inferenceMs: 1234,
    note: null,
    metadata,
    ...over,
  };
}

describe('analysis details', () => {
  test.each([
    [1234, '1.2s'],
    [50, '0.1s'],
    [0, '0.0s'],
    [61_960, '62.0s'],
  ])('an inference of %i ms shows as %s', (ms, text) => {
    expect(inferenceTime(ms)).toBe(text);
  });

  test.each<[string, MediaMetadata, [string, string][]]>([
    ['image', { kind: 'image' }, []],
    [
      'audio',
      { kind: 'audio', analyzedSeconds: 5, durationSeconds: 12.34, windowsAnalyzed: 3, sampleRate: 16000 },
      [
        ['audit.popover.duration', '5.0s / 12.3s'],
        ['audit.popover.windowsAnalyzed', '3'],
        ['audit.popover.sampleRate', '16000 Hz'],
      ],
    ],
    [
      'video',
      { kind: 'video', durationSeconds: 8.06, framesAnalyzed: 16, framesPerSecondExtracted: 2, frameScores: [] },
      [
        ['audit.popover.duration', '8.1s'],
        ['audit.popover.framesAnalyzed', '16'],
      ],
    ],
    [
      'audio whose durations did not survive as numbers',
      { kind: 'audio', analyzedSeconds: null, durationSeconds: null, windowsAnalyzed: 0, sampleRate: 16000 },
      [
        ['audit.popover.duration', '— / —'],
        ['audit.popover.windowsAnalyzed', '0'],
        ['audit.popover.sampleRate', '16000 Hz'],
      ],
    ],
  ])('%s', (_, metadata, extra) => {
    const rows = analysisRows(analysis(metadata)).map((r) => [r.key, r.value]);
    expect(rows).toEqual([['audit.popover.model', 'image-check'], ['audit.popover.inferenceTime', '1.2s'], ...extra]);
  });
});

describe('entryVariant', () => {
  const result = analysis({ kind: 'image' });
  test.each([
    ['stamp', false, 'stamp'],
    ['assessment', false, 'assessment'],
    ['image', false, 'pending'],
    ['attestation', false, 'pending'],
    ['other', false, 'pending'],
    ['image', true, 'analysed'],
    ['audio', true, 'analysed'],
    ['video', true, 'analysed'],
  ] as const)('%s with analysis %s is %s', (fileType, analysed, variant) => {
    expect(entryVariant({ fileType, analysis: analysed ? result : null })).toBe(variant);
  });
});
