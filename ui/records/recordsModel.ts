// The rules of the Records list that need no screen: names, declarations, filter and sort.

import type { AnalysisResult, Attestation, AuditEntry, FileType } from '../api/commands';
import type { Translate } from '../i18n/translate';

export type SortKey = 'newest' | 'oldest' | 'aiProbability';

export interface RecordsFilter {
  searchQuery: string;
  sortKey: SortKey;
}

export const initialFilter: RecordsFilter = { searchQuery: '', sortKey: 'newest' };

export const mediaTypes: readonly FileType[] = ['image', 'audio', 'video'];

export const isMediaType = (type: FileType) => mediaTypes.includes(type);

// The names the back end gives to the entries it writes itself, shown in the person's language.
const namePrefixes: readonly { stored: string; key: string }[] = [
  { stored: 'Stamped: ', key: 'audit.stampedPrefix' },
  { stored: 'Attestation: ', key: 'audit.attestationPrefix' },
];

export function localizedEntryName(fileName: string, t: Translate): string {
  for (const { stored, key } of namePrefixes) {
    if (fileName.startsWith(stored)) return `${t(key)} ${fileName.slice(stored.length)}`;
  }
  return fileName;
}

// The declaration a row follows: the one with the greatest createdAt, the first of equals.
export function latestDeclaration(list: readonly Attestation[] | undefined): Attestation | null {
  let held: Attestation | null = null;
  for (const a of list ?? []) {
    if (held === null || a.createdAt > held.createdAt) held = a;
  }
  return held;
}

export interface DeclarationClass {
  className: 'tag-ai' | 'tag-authentic' | 'tag-partly' | 'tag-neutral';
  key: string;
}

const ai: DeclarationClass = { className: 'tag-ai', key: 'workflow.classAi' };
const authentic: DeclarationClass = { className: 'tag-authentic', key: 'workflow.classAuthentic' };
const partly: DeclarationClass = { className: 'tag-partly', key: 'workflow.classPartly' };
const undecided: DeclarationClass = { className: 'tag-neutral', key: 'workflow.classInconclusive' };

// What a declaration makes of an entry; a confirmation takes the model's verdict.
export function declarationClass(declaration: Attestation, analysis: AnalysisResult | null): DeclarationClass {
  switch (declaration.kind) {
    case 'correctToAi':
      return ai;
    case 'correctToAuthentic':
      return authentic;
    case 'annotate':
      return partly;
    case 'confirm':
      switch (analysis?.verdict) {
        case 'likelyai':
        case 'leansai':
          return ai;
        case 'likelyauthentic':
        case 'leansauthentic':
          return authentic;
        case 'partialai':
          return partly;
        default:
          return undecided;
      }
  }
  return undecided;
}

// An entry without analysis, or whose score is not a number, sorts as -1.
function aiScore(entry: AuditEntry): number {
  const p = entry.analysis?.aiProbability;
  return typeof p === 'number' && Number.isFinite(p) ? p : -1;
}

// The stored name is searched, not the shown one.
export function applyRecordsFilter(entries: readonly AuditEntry[], filter: RecordsFilter): AuditEntry[] {
  const query = filter.searchQuery.toLowerCase();
  const kept = query === '' ? [...entries] : entries.filter((e) => e.fileName.toLowerCase().includes(query));
  switch (filter.sortKey) {
    case 'oldest':
      return kept.reverse();
    case 'aiProbability':
      // Array sort is stable, so equal scores keep their order.
      return kept.sort((a, b) => aiScore(b) - aiScore(a));
    default:
      return kept;
  }
}

// Failures that mean the AI check's models or the media tool are not installed.
const setupMarks = ['model not found', 'modelnot', 'ffmpeg not found', 'ffmpeg not installed'];

export function asksForSetup(errorText: string): boolean {
  const lower = errorText.toLowerCase();
  return setupMarks.some((m) => lower.includes(m));
}
