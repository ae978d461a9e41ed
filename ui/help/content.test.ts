import { describe, expect, test, vi } from 'vitest';

import { createHelpContent, helpContent, resolveSlug } from './content';

const index = (titles: [string, string, string]) =>
  JSON.stringify({
    sections: [
      {
        id: 'help',
        title: 'Help',
        articles: [
          { slug: 'getting-started', title: titles[0], file: 'articles/getting-started.md' },
          { slug: 'what-is-stamping', title: titles[1], file: 'articles/what-is-stamping.md' },
        ],
      },
      { id: 'article-50', title: 'Reference', articles: [{ slug: 'article-50-overview', title: titles[2], file: 'article-50/00-at-a-glance.md' }] },
    ],
  });

const fixture = createHelpContent({
  'en/index.json': index(['Getting started', 'What is stamping?', 'Overview']),
  'de/index.json': index(['Erste Schritte', 'Was ist Stempeln?', 'Überblick']),
  'en/articles/getting-started.md': '# Getting started',
  'de/articles/getting-started.md': '# Erste Schritte',
  'en/articles/what-is-stamping.md': '# What is stamping?',
});

describe('help content', () => {
  test.each([
    ['the language has the text', 'articles/getting-started.md', 'de', '# Erste Schritte'],
    ['the language lacks the text: English', 'articles/what-is-stamping.md', 'de', '# What is stamping?'],
    ['a language without any content: English', 'articles/getting-started.md', 'fr', '# Getting started'],
    ['no text in any language', 'article-50/00-at-a-glance.md', 'de', undefined],
  ])('articleText, %s', (_case, file, language, text) => {
    expect(fixture.articleText(file, language)).toBe(text);
  });

  test('a language without an index uses the English index; findArticle searches all sections in order', () => {
    expect(fixture.articles('fr').map((a) => a.title)).toEqual(['Getting started', 'What is stamping?', 'Overview']);
    expect(fixture.articles('de').map((a) => a.slug)).toEqual(['getting-started', 'what-is-stamping', 'article-50-overview']);
    expect(fixture.findArticle('article-50-overview', 'de')?.title).toBe('Überblick');
    expect(fixture.findArticle('article-50-overview')?.title).toBe('Overview');
    expect(fixture.findArticle('licences', 'de')).toBeUndefined();
  });

  test('an unreadable index is reported and left out', () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken = createHelpContent({ 'en/index.json': index(['A', 'B', 'C']), 'de/index.json': '{"sections": ' });
    expect(broken.index('de').sections[0].articles[0].title).toBe('A');
    expect(err).toHaveBeenCalledOnce();
    expect(createHelpContent({}).articles('en')).toEqual([]);
    err.mockRestore();
  });

  test.each([
    ['getting-started', 'getting-started'],
    ['article-50-overview', 'article-50-overview'],
    ['licences', 'licences'],
    ['/calculator', 'getting-started'],
    ['no-such-article', 'getting-started'],
    ['', 'getting-started'],
  ])('navigating to %j lands on %s', (slug, target) => {
    expect(resolveSlug(slug, fixture)).toBe(target);
  });
});

describe('the bundled English content', () => {
  const slugs = helpContent.articles('en').map((a) => a.slug);

  test('lists every article once, including the ones other screens open', () => {
    expect(slugs).toHaveLength(17);
    expect(new Set(slugs).size).toBe(17);
    expect(helpContent.index('en').sections.map((s) => s.id)).toEqual(['help', 'article-50']);
    for (const linked of ['getting-started', 'how-reliable-is-the-ai-check', 'article-50-overview']) {
      expect(slugs).toContain(linked);
    }
  });

  test('the written articles start with their index title, and every link in them reaches a page', () => {
    const written = helpContent.articles('en').filter((a) => helpContent.articleText(a.file, 'en') !== undefined);
    expect(written.map((a) => a.slug)).toEqual(expect.arrayContaining(['getting-started', 'article-50-overview']));
    for (const a of written) {
      const text = helpContent.articleText(a.file, 'en')!;
      expect(text.split(/\r?\n/)[0]).toBe(`# ${a.title}`);
      for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
        if (/^(https?:|mailto:|#)/.test(target)) continue;
        expect(resolveSlug(target), `${a.slug} links to ${target}`).toBe(target);
      }
    }
  });
});
