// @vitest-environment node
// The bundled help content, every language folder against the English one: the same index,
// every file present, links that land, no remote images, the notice on every Article 50 page and
// the heading structure of the English text.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { describe, expect, test } from 'vitest';

import { createHelpContent, resolveSlug, type HelpIndex } from './content';
import { linkKind } from './MarkdownArticle';

const contentDir = fileURLToPath(new URL('../help-content/', import.meta.url));
const REFERENCE_SECTION = 'article-50';

// Lines outside fenced code blocks, with inline code spans removed.
function proseLines(text: string): string[] {
  const out: string[] = [];
  let fence: string | undefined;
  for (const line of text.split(/\r?\n/)) {
    const marker = /^ {0,3}(`{3,}|~{3,})/.exec(line)?.[1];
    if (fence) {
      if (marker && marker[0] === fence[0] && marker.length >= fence.length && /^[`~\s]*$/.test(line)) fence = undefined;
      continue;
    }
    if (marker) {
      fence = marker;
      continue;
    }
    out.push(line.replace(/(`+)[\s\S]*?\1/g, ''));
  }
  return out;
}

function headingLevels(text: string): number[] {
  return proseLines(text).flatMap((line) => {
    const m = /^ {0,3}(#{1,6})(?:[ \t]|$)/.exec(line);
    return m ? [m[1].length] : [];
  });
}

interface Reference {
  image: boolean;
  target: string;
}

const LABEL = String.raw`\[((?:[^\[\]]|\[[^\]]*\])*)\]`;
const INLINE = new RegExp(String.raw`(!?)${LABEL}\(\s*<?([^\s)>]*)>?(?:\s+(?:"[^"]*"|'[^']*'|\([^)]*\)))?\s*\)`, 'g');
const BY_REFERENCE = new RegExp(String.raw`(!?)${LABEL}\[([^\]]*)\]`, 'g');
const DEFINITION = /^ {0,3}\[([^\]]+)\]:\s*<?([^\s>]+)>?/;
const RAW_IMAGE = /<img\b[^>]*\bsrc\s*=\s*["']?([^"'\s>]+)/gi;

// Links and images of an article: inline, by reference (full or collapsed), and raw <img> tags.
function references(text: string): Reference[] {
  const lines = proseLines(text);
  const definitions = new Map<string, string>();
  for (const line of lines) {
    const m = DEFINITION.exec(line);
    if (m) definitions.set(m[1].trim().toLowerCase(), m[2]);
  }
  const body = lines.filter((line) => !DEFINITION.test(line)).join('\n');
  const out: Reference[] = [];
  for (const m of body.matchAll(INLINE)) out.push({ image: m[1] === '!', target: m[3] });
  for (const m of body.matchAll(BY_REFERENCE)) {
    const target = definitions.get((m[3] || m[2]).trim().toLowerCase());
    if (target !== undefined) out.push({ image: m[1] === '!', target });
  }
  for (const m of body.matchAll(RAW_IMAGE)) out.push({ image: true, target: m[1] });
  return out;
}

const isRemote = (target: string) => /^([a-z][a-z0-9+.-]*:|\/\/)/i.test(target);

// The block quote directly under the title line, blank lines between them allowed.
function noticeUnderTitle(text: string): string | undefined {
  const lines = text.split(/\r?\n/);
  let i = 1;
  while (i < lines.length && lines[i].trim() === '') i++;
  const block: string[] = [];
  while (i < lines.length && /^ {0,3}>/.test(lines[i])) block.push(lines[i++].trim());
  return block.length ? block.join('\n') : undefined;
}

describe('the content checks themselves', () => {
  test.each([
    ['an inline link with a title', 'See [the stamp](what-is-stamping "Stamping").', [{ image: false, target: 'what-is-stamping' }]],
    ['a link inside a code span', 'Type `[x](nowhere)` here.', []],
    ['a link inside a fenced block', '```\n[x](nowhere)\n```\n[y](licences)', [{ image: false, target: 'licences' }]],
    ['a remote image', '![logo](https://example.com/a.png)', [{ image: true, target: 'https://example.com/a.png' }]],
    ['an image by reference', '![logo][l]\n\n[l]: //cdn.example.com/a.png', [{ image: true, target: '//cdn.example.com/a.png' }]],
    ['a collapsed reference link', '[Glossary][]\n\n[glossary]: article-50-glossary', [{ image: false, target: 'article-50-glossary' }]],
    ['a raw image tag', 'x <img src="http://example.com/p.gif"> y', [{ image: true, target: 'http://example.com/p.gif' }]],
  ])('references: %s', (_case, text, expected) => {
    expect(references(text)).toEqual(expected);
  });

  test('heading levels skip code blocks; the notice is the quote right under the title', () => {
    expect(headingLevels('# A\r\n\r\n```\n# not a heading\n```\n## B\n#no\n### C')).toEqual([1, 2, 3]);
    expect(noticeUnderTitle('# A\n\n> **Note.** one\n> two\n\nText')).toBe('> **Note.** one\n> two');
    expect(noticeUnderTitle('# A\n\nText\n\n> a quote further down')).toBeUndefined();
  });
});

const languages = readdirSync(contentDir)
  .filter((name) => statSync(join(contentDir, name)).isDirectory())
  .sort((a, b) => (a === 'en' ? -1 : b === 'en' ? 1 : a.localeCompare(b)));

function readText(path: string): string | undefined {
  return existsSync(path) && statSync(path).isFile() ? readFileSync(path, 'utf8') : undefined;
}

function readIndex(language: string): HelpIndex | undefined {
  const text = readText(join(contentDir, language, 'index.json'));
  try {
    return text === undefined ? undefined : (JSON.parse(text) as HelpIndex);
  } catch {
    return undefined;
  }
}

const indexes = new Map(languages.map((language) => [language, readIndex(language)]));
const english = indexes.get('en');
const englishArticles = english?.sections.flatMap((s) => s.articles) ?? [];
const referenceSlugs = new Set(english?.sections.find((s) => s.id === REFERENCE_SECTION)?.articles.map((a) => a.slug));

// What the application bundles, so that slugs resolve exactly as they do on screen.
const files: Record<string, string> = {};
for (const [language, index] of indexes) {
  const indexText = readText(join(contentDir, language, 'index.json'));
  if (indexText !== undefined) files[`${language}/index.json`] = indexText;
  for (const article of index?.sections.flatMap((s) => s.articles) ?? []) {
    const text = readText(join(contentDir, language, article.file));
    if (text !== undefined) files[`${language}/${article.file}`] = text;
  }
}
const bundled = createHelpContent(files);

test('the English content is there, with an Article 50 section', () => {
  expect(languages).toContain('en');
  expect(english?.sections.map((s) => s.id)).toContain(REFERENCE_SECTION);
  expect(englishArticles.length).toBeGreaterThan(0);
});

describe.each(languages)('help content in %s', (language) => {
  const index = indexes.get(language);
  const articles = index?.sections.flatMap((s) => s.articles) ?? [];
  const textOf = (file: string) => files[`${language}/${file}`];

  test('the index lists the sections, slugs and files of the English index in its order', () => {
    expect(index, `${language}/index.json is missing or not JSON`).toBeDefined();
    expect(index!.sections.map((s) => s.id)).toEqual(english!.sections.map((s) => s.id));
    expect(articles.map((a) => [a.slug, a.file])).toEqual(englishArticles.map((a) => [a.slug, a.file]));
    articles.forEach((a, i) => {
      expect(a.title?.trim(), `${language} ${a.slug}: title`).toBeTruthy();
      const en = englishArticles[i];
      expect([Boolean(a.seoTitle), Boolean(a.seoDescription)], `${language} ${a.slug}: seo texts`).toEqual([
        Boolean(en.seoTitle),
        Boolean(en.seoDescription),
      ]);
    });
  });

  test('every article file exists, is not empty and starts with its title', () => {
    for (const a of articles) {
      const text = textOf(a.file);
      expect(text?.trim(), `${language}/${a.file} is missing or empty`).toBeTruthy();
      expect(text!.split(/\r?\n/)[0], `${language}/${a.file}: first line`).toBe(`# ${a.title}`);
    }
  });

  test('every link to another page reaches it, and no image is remote', () => {
    for (const a of articles) {
      for (const { image, target } of references(textOf(a.file) ?? '')) {
        const where = `${language}/${a.file} → ${target || '(empty)'}`;
        if (image) {
          expect(isRemote(target), `${where}: remote image`).toBe(false);
          continue;
        }
        const kind = linkKind(target);
        expect(kind, `${where}: empty link`).not.toBe('none');
        if (kind === 'slug') expect(resolveSlug(target, bundled), `${where}: no such page`).toBe(target);
      }
    }
  });

  test('every Article 50 page carries the notice of the overview under its title', () => {
    const pages = articles.filter((a) => referenceSlugs.has(a.slug));
    expect(pages.length).toBe(referenceSlugs.size);
    const notice = noticeUnderTitle(textOf(pages[0].file) ?? '');
    expect(notice, `${language}: no notice under the overview's title`).toBeDefined();
    expect(notice).toMatch(/^> \*\*[^*]+\*\*/);
    expect(notice).toContain('2024/1689');
    expect(notice).toMatch(/\b20\d\d\b/);
    for (const page of pages) {
      expect(noticeUnderTitle(textOf(page.file) ?? ''), `${language}/${page.file}: notice`).toBe(notice);
    }
  });

  test('every article has the heading structure of its English text', () => {
    for (const a of articles) {
      const en = files[`en/${a.file}`];
      const text = textOf(a.file);
      if (en === undefined || text === undefined) continue; // a missing file is reported above
      expect(headingLevels(text), `${language}/${a.file}: heading levels`).toEqual(headingLevels(en));
    }
  });
});
