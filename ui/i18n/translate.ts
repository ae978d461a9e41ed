// Dictionary lookup with English fallback and placeholder filling.

export type LanguageCode = 'en' | 'de' | 'fr' | 'it' | 'es';

export const languageList: readonly { code: LanguageCode; name: string }[] = [
  { code: 'en', name: 'English' },
  { code: 'de', name: 'Deutsch' },
  { code: 'fr', name: 'Français' },
  { code: 'it', name: 'Italiano' },
  { code: 'es', name: 'Español' },
];

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && languageList.some((l) => l.code === value);
}

// A tree of named groups whose leaves are texts.
export interface Dictionary {
  [name: string]: string | Dictionary;
}

export type Values = Record<string, string | number>;

// What every screen uses to turn a key into the text to show.
export type Translate = (key: string, values?: Values) => string;

export function lookup(dictionary: Dictionary | undefined, key: string): string | undefined {
  let node: string | Dictionary | undefined = dictionary;
  for (const name of key.split('.')) {
    if (node === undefined || typeof node === 'string' || !Object.hasOwn(node, name)) return undefined;
    node = node[name];
  }
  return typeof node === 'string' ? node : undefined;
}

// Fills the first occurrence of each named placeholder of the text; a value goes in character
// for character (no `$&` patterns, numbers as plain digits) and is never searched for
// placeholders itself.
export function fill(text: string, values?: Values): string {
  if (!values) return text;
  const marks: { at: number; end: number; value: string }[] = [];
  for (const [name, value] of Object.entries(values)) {
    const mark = `{${name}}`;
    const at = text.indexOf(mark);
    if (at >= 0) marks.push({ at, end: at + mark.length, value: String(value) });
  }
  marks.sort((a, b) => a.at - b.at);
  let out = '';
  let from = 0;
  for (const m of marks) {
    out += text.slice(from, m.at) + m.value;
    from = m.end;
  }
  return out + text.slice(from);
}

export function translateWith(
  dictionaries: Partial<Record<LanguageCode, Dictionary>>,
  language: LanguageCode,
  key: string,
  values?: Values,
): string {
  const text = lookup(dictionaries[language], key) ?? lookup(dictionaries.en, key) ?? key;
  return fill(text, values);
}

// The locale for dates and times shown to the person: day-month-year for English.
export function dateLocale(language: LanguageCode): string {
  return language === 'en' ? 'en-GB' : language;
}
