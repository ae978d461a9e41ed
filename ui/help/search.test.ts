import { describe, expect, test } from 'vitest';

import { createHelpContent } from './content';
import { buildSearchEntries, searchEntriesFor, searchHelp, snippet } from './search';

const articles = [
  ['getting-started', 'Getting started', 'articles/getting-started.md'],
  ['what-is-stamping', 'What is stamping?', 'articles/what-is-stamping.md'],
  ['identity', 'Your identity', 'articles/identity.md'],
  ['audio', 'Stamping audio and video', 'articles/audio.md'],
  ['reports', 'Reports', 'articles/reports.md'],
  ['glossary', 'Glossary', 'articles/glossary.md'],
];
const index = JSON.stringify({
  sections: [{ id: 'help', title: 'Help', articles: articles.map(([slug, title, file]) => ({ slug, title, file })) }],
});

const fixture = createHelpContent({
  'en/index.json': index,
  'en/articles/getting-started.md': '# Getting started\r\n\r\nDrop a file. Then **stamp** it if you like.\r\n',
  'en/articles/what-is-stamping.md': '# What is stamping?\n\nA signed copy.',
  'en/articles/identity.md': '# Your identity\n\n## Keys and stamps\n\nYour key signs everything.',
  'en/articles/audio.md': '# Stamping audio and video\n\nMP3 and WAV.',
  'en/articles/reports.md':
    '# Reports\n\n#### Stamp details\n\nA report lists each entry. See [the stamp page](what-is-stamping) for more; a > quote, `code`, _em_.',
  // glossary: no text at all
});

describe('search entries', () => {
  test('headings are the lines with one to three "#"; the body drops headings, link targets and markdown marks', () => {
    const entries = buildSearchEntries(fixture, 'en');
    expect(entries.map((e) => e.slug)).toEqual(articles.map((a) => a[0]));
    expect(entries[2].headings).toEqual(['Your identity', 'Keys and stamps']);
    expect(entries[4].headings).toEqual(['Reports']);
    expect(entries[4].bodyText).toBe('A report lists each entry. See the stamp page for more; a quote, code, em.');
    expect(entries[0].bodyText).toBe('Drop a file. Then stamp it if you like.');
    expect(entries[5]).toEqual({ slug: 'glossary', title: 'Glossary', headings: [], bodyText: '' });
  });

  test('are built once per language and content', () => {
    expect(searchEntriesFor('en', fixture)).toBe(searchEntriesFor('en', fixture));
    expect(searchEntriesFor('de', fixture)).not.toBe(searchEntriesFor('en', fixture));
  });
});

describe('searchHelp', () => {
  const entries = buildSearchEntries(fixture, 'en');

  test('lists title hits, then heading hits, then body hits, each article once and in article order', () => {
    const results = searchHelp(entries, '  STAMP ');
    expect(results.map((r) => [r.slug, r.kind, r.matchContext])).toEqual([
      ['what-is-stamping', 'title', undefined],
      ['audio', 'title', undefined],
      ['identity', 'heading', 'Keys and stamps'],
      ['getting-started', 'body', 'Drop a file. Then stamp it if you like.'],
      ['reports', 'body', '…ort lists each entry. See the stamp page for more; a quote, code, em.'],
    ]);
  });

  test.each([
    ['', 0],
    ['s', 0],
    [' s ', 0],
    ['st', 5],
    ['zz', 0],
  ])('the query %j gives %i results', (query, count) => {
    expect(searchHelp(entries, query)).toHaveLength(count);
  });

  const body = 'x'.repeat(200);
  test.each([
    ['at position 10: no leading ellipsis', 10, 'x'.repeat(10 + 4 + 60) + '…'],
    ['in the middle: both', 100, '…' + 'x'.repeat(30 + 4 + 60) + '…'],
    ['near the end: no trailing ellipsis', 190, '…' + 'x'.repeat(30 + 10)],
    ['at the very start', 0, 'x'.repeat(64) + '…'],
  ])('snippet %s', (_case, at, expected) => {
    expect(snippet(body, at, 4)).toBe(expected);
  });

  test('a snippet is trimmed inside its ellipses', () => {
    // the cut falls on a blank at both ends
    const text = 'y'.repeat(10) + ' ' + 'z'.repeat(29) + 'match' + 'q'.repeat(59) + ' ' + 'r'.repeat(20);
    expect(snippet(text, 40, 5)).toBe('…' + 'z'.repeat(29) + 'match' + 'q'.repeat(59) + '…');
  });
});
