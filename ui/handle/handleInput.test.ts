import { describe, expect, test } from 'vitest';

import { translateWith } from '../i18n/translate';
import { en } from '../i18n/en';
import { checkHandleInput, claimErrorText, filterHandleInput } from './handleInput';

describe('filterHandleInput', () => {
  test.each([
    ['My_Handle!', 'myhandle'],
    ['Ab', 'ab'],
    ['a b\tc', 'abc'],
    ['@name', 'name'],
    ['ÄBC-1', 'bc-1'],
    ['x--y', 'x--y'],
  ])('%j leaves %j', (typed, kept) => {
    expect(filterHandleInput(typed)).toBe(kept);
  });
});

describe('checkHandleInput', () => {
  test.each([
    ['', 'empty', null],
    ['ab', 'invalid', 'handle.hintTooShort'],
    // too short is reported before a bad first character
    ['1-', 'invalid', 'handle.hintTooShort'],
    ['a'.repeat(31), 'invalid', 'handle.hintTooLong'],
    // too long before a bad first character
    ['1' + 'a'.repeat(30), 'invalid', 'handle.hintTooLong'],
    ['1abc', 'invalid', 'handle.hintInvalidStart'],
    ['-abc', 'invalid', 'handle.hintInvalidStart'],
    // a bad first character before consecutive hyphens
    ['1a--b', 'invalid', 'handle.hintInvalidStart'],
    ['ab_c', 'invalid', 'handle.hintInvalidChars'],
    ['Abc', 'invalid', 'handle.hintInvalidStart'],
    // invalid characters before consecutive hyphens
    ['a--B', 'invalid', 'handle.hintInvalidChars'],
    ['ab--c', 'invalid', 'handle.hintConsecutiveHyphens'],
    ['abc-', 'valid', 'handle.hintValid'],
    ['abc', 'valid', 'handle.hintValid'],
    ['a1-b2-c3', 'valid', 'handle.hintValid'],
    ['a'.repeat(30), 'valid', 'handle.hintValid'],
  ])('%j: %s %s', (text, result, hint) => {
    expect(checkHandleInput(text)).toEqual({ result, hint });
  });
});

describe('claimErrorText', () => {
  const t = (key: string) => translateWith({ en }, 'en', key);

  test.each([
    ['network error: handle:taken', 'This handle is already claimed by a different key.'],
    ['network error: handle:key_has_handle', 'Your key already owns a handle. Each key can hold one handle.'],
    ['network error: handle:reserved', 'This handle is reserved and cannot be claimed.'],
    ['network error: handle:malformed', 'This handle format is not valid.'],
    ['network error: handle:sig_invalid', 'Signature verification failed. Please try again.'],
    // first match in the fixed order, wherever the codes stand in the text
    ['handle:malformed handle:reserved', 'This handle is reserved and cannot be claimed.'],
    ['handle:sig_invalid then handle:taken', 'This handle is already claimed by a different key.'],
    ['network error: Too many requests. Please try again later.', 'Could not reach the verification network. Check your connection and try again.'],
    ['network error: Network returned 500: oops', 'Could not reach the verification network. Check your connection and try again.'],
    ['internal error: no identity', 'Could not reach the verification network. Check your connection and try again.'],
    ['HANDLE:TAKEN', 'Could not reach the verification network. Check your connection and try again.'],
  ])('%j', (message, text) => {
    expect(claimErrorText(message, t)).toBe(text);
  });

  test('reads the message of an error object, and copes with nothing', () => {
    expect(claimErrorText(new Error('network error: handle:reserved'), t)).toBe(
      'This handle is reserved and cannot be claimed.',
    );
    expect(claimErrorText(undefined, t)).toBe(
      'Could not reach the verification network. Check your connection and try again.',
    );
  });
});
