// Turns a failed command's error into the text shown to the person.

import type { Translate } from '../i18n/translate';

// The leading words of the back end's error texts, in the order they are tried.
const prefixes: readonly { prefix: string; key: string }[] = [
  { prefix: 'io error:', key: 'error.io' },
  { prefix: 'database error:', key: 'error.databaseRecords' },
  { prefix: 'file not found:', key: 'error.fileNotFound' },
  { prefix: 'invalid file type:', key: 'error.invalidFileType' },
  { prefix: 'hash chain broken at entry', key: 'error.chainBrokenRecords' },
  { prefix: 'analysis failed:', key: 'error.analysisFailed' },
  { prefix: 'network error:', key: 'error.network' },
  { prefix: 'internal error:', key: 'error.internal' },
];

const missingTools = ['ffmpeg not installed', 'ffmpeg not found', 'ffprobe not found'];

// The message of an error object (or of any object with a text `message`), else the text form;
// nothing gives "".
export function errorMessage(failure: unknown): string {
  if (failure === null || failure === undefined) return '';
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

export function errorText(failure: unknown, t: Translate): string {
  const message = errorMessage(failure);
  const lower = message.toLowerCase();
  if (missingTools.some((m) => lower.includes(m))) return t('error.noFfmpeg');
  if (lower.includes('model not found')) return t('error.noModel');
  for (const { prefix, key } of prefixes) {
    // The prefixes are plain ASCII, so the lower-case copy lines up with the message.
    if (message.slice(0, prefix.length).toLowerCase() === prefix) {
      return t(key, { detail: message.slice(prefix.length).trim() });
    }
  }
  return message;
}
