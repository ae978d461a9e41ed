import { describe, expect, test } from 'vitest';

import { dateLocale, isLanguageCode, translateWith, type Dictionary } from './translate';

const en: Dictionary = {
  stamping: { resultBody: 'The stamped copy was saved as {filename} in the same directory.' },
  disclosure: { charCount: '{count} characters' },
  setup: { progressOf: '{done} of {total}' },
  only: { english: 'Only in English' },
  group: { leaf: 'a leaf' },
};
const de: Dictionary = {
  disclosure: { charCount: '{count} Zeichen' },
  group: 'not a group',
};
const dictionaries = { en, de };

describe('translate', () => {
  test.each([
    ['the current language has the key', 'de', 'disclosure.charCount', undefined, '{count} Zeichen'],
    ['a key only English has falls back to English', 'de', 'only.english', undefined, 'Only in English'],
    ['a key no dictionary has shows the key', 'de', 'no.such.key', undefined, 'no.such.key'],
    ['a walk through a text is a miss, then English', 'de', 'group.leaf', undefined, 'a leaf'],
    ['a key that ends on a group is a miss', 'en', 'stamping', undefined, 'stamping'],
    ['a key that walks past a text is a miss', 'en', 'stamping.resultBody.more', undefined, 'stamping.resultBody.more'],
    ['inherited names are not keys', 'en', 'group.toString', undefined, 'group.toString'],
    [
      '$& and $1 in a value go in literally',
      'en',
      'stamping.resultBody',
      { filename: 'a$&b$1$$.png' },
      'The stamped copy was saved as a$&b$1$$.png in the same directory.',
    ],
    ['numbers have no grouping', 'en', 'disclosure.charCount', { count: 1234 }, '1234 characters'],
    ['a missing value leaves its placeholder', 'en', 'setup.progressOf', { done: 3 }, '3 of {total}'],
    ['values are filled in any order', 'en', 'setup.progressOf', { total: 9, done: 2 }, '2 of 9'],
    ['a value is not searched for placeholders', 'en', 'setup.progressOf', { done: '{total}', total: 5 }, '{total} of 5'],
    ['unknown names are ignored', 'en', 'disclosure.charCount', { other: 'x' }, '{count} characters'],
  ] as const)('%s', (_name, lang, key, values, expected) => {
    expect(translateWith(dictionaries, lang, key, values)).toBe(expected);
  });

  test('only the first occurrence of a placeholder is filled', () => {
    expect(translateWith({ en: { twice: '{a} and {a}' } }, 'en', 'twice', { a: 'x' })).toBe('x and {a}');
  });
});

describe('language codes and date locale', () => {
  test.each([
    ['en', 'en-GB'],
    ['de', 'de'],
    ['fr', 'fr'],
    ['it', 'it'],
    ['es', 'es'],
  ] as const)('%s formats dates with %s', (lang, locale) => {
    expect(dateLocale(lang)).toBe(locale);
  });

  test('en-GB gives day-month-year order', () => {
    const text = new Date(Date.UTC(2026, 11, 31, 12)).toLocaleDateString(dateLocale('en'), { timeZone: 'UTC' });
    expect(text).toBe('31/12/2026');
  });

  test.each([
    ['en', true],
    ['es', true],
    ['EN', false],
    ['pt', false],
    ['', false],
    [null, false],
    [7, false],
  ] as const)('isLanguageCode(%j) is %s', (v, ok) => {
    expect(isLanguageCode(v)).toBe(ok);
  });
});
