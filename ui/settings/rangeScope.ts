// The range report's bounds. Dates are calendar days in UTC, so the same form values give the
// same seconds on every computer.

import type { ReportRequest } from '../entry/report';

export type EntryTypeChoice = 'all' | 'image' | 'audio' | 'video' | 'assessment';

export const entryTypeChoices: readonly { value: EntryTypeChoice; labelKey: string }[] = [
  { value: 'all', labelKey: 'reports.typeFilterAll' },
  { value: 'image', labelKey: 'reports.typeFilterImages' },
  { value: 'audio', labelKey: 'reports.typeFilterAudio' },
  { value: 'video', labelKey: 'reports.typeFilterVideo' },
  { value: 'assessment', labelKey: 'reports.typeFilterAssessments' },
];

export type RangeScope = Extract<ReportRequest, { kind: 'range' }>;

const DAY_MS = 86_400_000;
const LAST_SECOND_OF_DAY = 86_399;

// The UTC midnight of a YYYY-MM-DD date in whole seconds; NaN for anything else (an emptied
// field, a day that does not exist). NaN goes out as null, which the back end refuses.
export function utcDayStart(date: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return NaN;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const at = new Date(0);
  at.setUTCFullYear(year, month - 1, day);
  if (at.getUTCFullYear() !== year || at.getUTCMonth() !== month - 1 || at.getUTCDate() !== day) return NaN;
  return Math.floor(at.getTime() / 1000);
}

// From is taken at the start of its day and To at the last second of its day; the bounds are
// sent as given, even when From is later than To.
export function rangeScope(from: string, to: string, type: EntryTypeChoice): RangeScope {
  return {
    kind: 'range',
    fromUnix: utcDayStart(from),
    toUnix: utcDayStart(to) + LAST_SECOND_OF_DAY,
    typeFilter: type === 'all' ? null : type,
  };
}

// The UTC calendar date of an instant, as a date field holds it.
export function utcDate(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

// The form's first values: the last seven days up to today, in UTC.
export function defaultRange(nowMs: number): { from: string; to: string } {
  return { from: utcDate(nowMs - 7 * DAY_MS), to: utcDate(nowMs) };
}
