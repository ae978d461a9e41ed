import { describe, expect, it } from 'vitest';

import { dictionaries } from './dictionaries';
import { en } from './en';
import type { Dictionary } from './translate';

// Top-level groups of every dictionary, in order, with the number of texts each holds.
const groupSizes: [string, number][] = [
  ['app', 3],
  ['nav', 6],
  ['audit', 26],
  ['filter', 4],
  ['verdict', 6],
  ['dropzone', 6],
  ['calculator', 46],
  ['common', 4],
  ['settings', 22],
  ['updater', 4],
  ['disclosure', 16],
  ['identity', 17],
  ['stamping', 11],
  ['attestation', 21],
  ['reports', 13],
  ['onboarding', 25],
  ['hint', 3],
  ['helpCenter', 9],
  ['workflow', 84],
  ['handle', 25],
  ['publish', 15],
  ['setup', 32],
  ['error', 10],
  ['assessment', 22],
  ['help', 1],
];

// Every English text that carries placeholders, with their names: what the screens fill in.
const placeholderNames: Record<string, string[]> = {
  'audit.hashCopyTitle': ['hash'],
  'calculator.progress': ['answered', 'total'],
  'updater.dialogBody': ['version'],
  'disclosure.charCount': ['count'],
  'identity.autoHideTimer': ['seconds'],
  'stamping.resultBody': ['filename'],
  'stamping.errorBodyGeneric': ['reason'],
  'attestation.modelTitle': ['verdict'],
  'onboarding.tour.stepOf': ['step', 'total'],
  'helpCenter.searchNoResults': ['query'],
  'workflow.recordSaysConfirm': ['what'],
  'workflow.sumDeclared': ['what'],
  'setup.button': ['size'],
  'setup.diskFree': ['free'],
  'setup.progressOf': ['done', 'total'],
  'setup.cancelled': ['done'],
  'setup.resume': ['done'],
  'setup.error.diskFull': ['free', 'needed'],
  'setup.error.http': ['code'],
  'assessment.p3HighVolume': ['volume'],
  'error.io': ['detail'],
  'error.databaseRecords': ['detail'],
  'error.fileNotFound': ['detail'],
  'error.invalidFileType': ['detail'],
  'error.chainBrokenRecords': ['detail'],
  'error.analysisFailed': ['detail'],
  'error.network': ['detail'],
  'error.internal': ['detail'],
};

const placeholderTexts: [string, string][] = [
  ['audit.hashCopyTitle', 'Click to copy: {hash}'],
  ['calculator.progress', '{answered} of {total} questions answered'],
  ['updater.dialogBody', 'Kestrin LUMET {version} is ready to install.'],
  ['disclosure.charCount', '{count} characters'],
  ['identity.autoHideTimer', 'Hiding in {seconds}s'],
  ['stamping.resultBody', 'The stamped copy was saved as {filename} in the same directory.'],
  ['stamping.errorBodyGeneric', 'The file could not be stamped. {reason}'],
  ['attestation.modelTitle', 'AI check: {verdict}'],
  ['onboarding.tour.stepOf', '{step} of {total}'],
  [
    'helpCenter.searchNoResults',
    "No results for '{query}' — try a different term, or browse the topics on the left.",
  ],
  ['workflow.recordSaysConfirm', 'The record says: {what}, confirmed by you'],
  ['workflow.sumDeclared', '{what}, declared by you'],
  ['setup.button', 'Set up the AI check: one-time free download, up to about {size}'],
  ['setup.diskFree', '{free} free on this drive'],
  ['setup.progressOf', '{done} of {total}'],
  ['setup.cancelled', 'Download paused. {done} already saved.'],
  ['setup.resume', 'Continue download ({done} already saved)'],
  [
    'setup.error.diskFull',
    'Not enough free disk space: {needed} needed, {free} free. Free up some space and try again.',
  ],
  ['setup.error.http', 'The download server answered with an error ({code}). Please try again later.'],
];

function isGroup(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Dotted key and value of every leaf; an empty group counts as a (faulty) leaf.
function leaves(node: Record<string, unknown>, prefix = ''): [string, unknown][] {
  const out: [string, unknown][] = [];
  for (const [name, value] of Object.entries(node)) {
    const key = prefix + name;
    if (isGroup(value) && Object.keys(value).length > 0) out.push(...leaves(value, key + '.'));
    else out.push([key, value]);
  }
  return out;
}

// Placeholder names in order of appearance, repeats included.
function placeholdersOf(text: string): string[] {
  return [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]);
}

function nameSet(text: string): string {
  return [...new Set(placeholdersOf(text))].sort().join(', ');
}

// Everything wrong with a dictionary measured against the reference; empty when it is sound.
function problemsOf(reference: Dictionary, candidate: Record<string, unknown>): string[] {
  const problems: string[] = [];
  const wanted = new Map(leaves(reference));
  const given = new Map(leaves(candidate));
  for (const [key, value] of given) {
    if (!wanted.has(key)) problems.push(`${key}: not a key of English`);
    if (typeof value !== 'string') {
      problems.push(`${key}: not a text`);
      continue;
    }
    if (value.trim() === '') problems.push(`${key}: empty`);
    const names = placeholdersOf(value);
    for (const name of new Set(names.filter((n, i) => names.indexOf(n) !== i))) {
      problems.push(`${key}: holds {${name}} more than once`);
    }
    const english = wanted.get(key);
    if (typeof english === 'string' && nameSet(english) !== nameSet(value)) {
      problems.push(`${key}: placeholders [${nameSet(value)}], English has [${nameSet(english)}]`);
    }
  }
  for (const key of wanted.keys()) if (!given.has(key)) problems.push(`${key}: missing`);
  return problems;
}

describe('English dictionary', () => {
  const englishLeaves = leaves(en);

  it('has 431 texts in the 25 groups, in order and with their sizes', () => {
    expect(englishLeaves).toHaveLength(431);
    expect(Object.keys(en)).toEqual(groupSizes.map(([group]) => group));
    const sizes = Object.entries(en).map(([group, node]) => [group, leaves({ [group]: node }).length]);
    expect(sizes).toEqual(groupSizes);
  });

  it('is sound by itself: every leaf a non-empty text, no placeholder twice', () => {
    expect(problemsOf(en, en)).toEqual([]);
  });

  it('carries placeholders exactly where the screens fill them in', () => {
    const carrying = Object.fromEntries(
      englishLeaves
        .filter(([, text]) => placeholdersOf(text as string).length > 0)
        .map(([key, text]) => [key, nameSet(text as string).split(', ')]),
    );
    expect(carrying).toEqual(
      Object.fromEntries(Object.entries(placeholderNames).map(([key, names]) => [key, [...names].sort()])),
    );
  });

  it.each(placeholderTexts)('%s reads %j', (key, text) => {
    expect(new Map(englishLeaves).get(key)).toBe(text);
  });

  it('is the English entry of the dictionaries', () => {
    expect(dictionaries.en).toBe(en);
  });
});

describe.each(Object.entries(dictionaries))('dictionary %s', (_code, dictionary) => {
  it('has exactly the keys of English, each a non-empty text with the placeholders of English', () => {
    expect(problemsOf(en, dictionary ?? {})).toEqual([]);
  });
});

describe('dictionary check', () => {
  const reference: Dictionary = { g: { greet: 'Hello {name}', plain: 'Plain', sub: { deep: 'Deep' } } };

  it.each<[string, Record<string, unknown>, string[]]>([
    ['a sound copy', { g: { greet: 'Hallo {name}', plain: 'Schlicht', sub: { deep: 'Tief' } } }, []],
    ['a missing key', { g: { greet: 'Hallo {name}', sub: { deep: 'Tief' } } }, ['g.plain: missing']],
    [
      'an extra key',
      { g: { greet: 'Hallo {name}', plain: 'Schlicht', extra: 'Mehr', sub: { deep: 'Tief' } } },
      ['g.extra: not a key of English'],
    ],
    [
      'a renamed placeholder',
      { g: { greet: 'Hallo {nom}', plain: 'Schlicht', sub: { deep: 'Tief' } } },
      ['g.greet: placeholders [nom], English has [name]'],
    ],
    [
      'a dropped placeholder',
      { g: { greet: 'Hallo', plain: 'Schlicht', sub: { deep: 'Tief' } } },
      ['g.greet: placeholders [], English has [name]'],
    ],
    [
      'a repeated placeholder',
      { g: { greet: '{name}, {name}!', plain: 'Schlicht', sub: { deep: 'Tief' } } },
      ['g.greet: holds {name} more than once'],
    ],
    ['an empty text', { g: { greet: 'Hallo {name}', plain: ' ', sub: { deep: 'Tief' } } }, ['g.plain: empty']],
    [
      'a leaf that is not a text',
      { g: { greet: 'Hallo {name}', plain: 7, sub: { deep: 'Tief' } } },
      ['g.plain: not a text'],
    ],
    [
      'a text where English has a group',
      { g: { greet: 'Hallo {name}', plain: 'Schlicht', sub: 'Tief' } },
      ['g.sub: not a key of English', 'g.sub.deep: missing'],
    ],
    [
      'an empty group',
      { g: { greet: 'Hallo {name}', plain: 'Schlicht', sub: {} } },
      ['g.sub: not a key of English', 'g.sub: not a text', 'g.sub.deep: missing'],
    ],
  ])('finds %s', (_case, candidate, expected) => {
    expect(problemsOf(reference, candidate)).toEqual(expected);
  });
});

// Texts a translation keeps exactly as in English: names, numbers, and words the language
// really shares. Any other text equal to English is a text left untranslated.
const sharedEverywhere = [
  'app.name', // the product's name
  'app.version',
  'audit.columns.hash', // the technical term, as in the reports of every language
  'calculator.q.aiTools.opt.generative.sublabel', // product names
  'calculator.q.aiTools.opt.video.sublabel',
  'disclosure.platforms.instagram',
  'disclosure.platforms.youtube',
  'calculator.q.contentType.opt.audio.label', // "Audio" is the word in all four languages
  'workflow.kindAudio',
];
const sharedWords: Record<string, string[]> = {
  de: [
    'calculator.q.contentType.opt.video.label', // Video
    'workflow.kindVideo',
    'disclosure.platforms.podcast', // Podcast
    'settings.about.version', // Version
    'settings.updates.title', // Updates
    'workflow.optionalLabel', // Optional
  ],
  fr: [
    'audit.tagPublic', // Public
    'settings.about.version', // Version
    'settings.about.licences', // Licences
    'disclosure.platforms.podcast', // Podcast
    'workflow.kindPhoto', // Photo
  ],
  it: [
    'calculator.q.contentType.opt.video.label', // Video
    'workflow.kindVideo',
    'disclosure.platforms.podcast', // Podcast
  ],
  es: [],
};

describe('texts equal to English', () => {
  const english = new Map(leaves(en as unknown as Record<string, unknown>));
  const present = Object.entries(dictionaries).filter(([lang]) => lang !== 'en');
  it.each(present)('%s keeps only names, numbers and shared words', (lang, dictionary) => {
    const same = leaves(dictionary as unknown as Record<string, unknown>)
      .filter(([key, text]) => english.get(key) === text)
      .map(([key]) => key)
      .sort();
    expect(same).toEqual([...sharedEverywhere, ...(sharedWords[lang] ?? [])].sort());
  });
});
