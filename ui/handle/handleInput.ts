// The handle field's filter and check (the back end's rules), and the claim's error texts.

import { errorMessage } from '../api/errors';
import type { Translate } from '../i18n/translate';

export const HANDLE_MAX_LENGTH = 30;

export type HandleCheck =
  | { result: 'empty'; hint: null }
  | { result: 'invalid' | 'valid'; hint: string };

// What typing leaves in the field: lower case, only a–z, 0–9 and "-".
export function filterHandleInput(value: string): string {
  return value.toLowerCase().replace(/[^a-z0-9-]/g, '');
}

// The first rule the text breaks, in a fixed order; a trailing hyphen is allowed.
export function checkHandleInput(text: string): HandleCheck {
  if (text === '') return { result: 'empty', hint: null };
  if (text.length < 3) return { result: 'invalid', hint: 'handle.hintTooShort' };
  if (text.length > HANDLE_MAX_LENGTH) return { result: 'invalid', hint: 'handle.hintTooLong' };
  if (!/^[a-z]/.test(text)) return { result: 'invalid', hint: 'handle.hintInvalidStart' };
  if (!/^[a-z][a-z0-9-]*$/.test(text)) return { result: 'invalid', hint: 'handle.hintInvalidChars' };
  if (text.includes('--')) return { result: 'invalid', hint: 'handle.hintConsecutiveHyphens' };
  return { result: 'valid', hint: 'handle.hintValid' };
}

// The service's refusal codes, tried in this order; anything else reads as a network failure.
const refusals: readonly { code: string; key: string }[] = [
  { code: 'handle:taken', key: 'handle.errorTaken' },
  { code: 'handle:key_has_handle', key: 'handle.errorKeyHasHandle' },
  { code: 'handle:reserved', key: 'handle.errorReserved' },
  { code: 'handle:malformed', key: 'handle.errorMalformed' },
  { code: 'handle:sig_invalid', key: 'handle.errorSigInvalid' },
];

export function claimErrorText(failure: unknown, t: Translate): string {
  const message = errorMessage(failure);
  const match = refusals.find(({ code }) => message.includes(code));
  return t(match ? match.key : 'handle.errorNetwork');
}
