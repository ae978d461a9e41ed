import { helpContent, type HelpContent } from './content';

export interface SearchEntry {
  slug: string;
  title: string;
  headings: string[];
  bodyText: string;
}

export type SearchHitKind = 'title' | 'heading' | 'body';

export interface SearchResult {
  slug: string;
  title: string;
  kind: SearchHitKind;
  matchContext?: string;
}

export const MIN_QUERY = 2;
const BEFORE = 30;
const AFTER = 60;

const HEADING = /^#{1,3}\s+(.*)$/;

function headingsOf(text: string): string[] {
  const out: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const m = HEADING.exec(line);
    if (m) out.push(m[1].trim());
  }
  return out;
}

function bodyTextOf(text: string): string {
  return text
    .replace(/^#{1,6}(?:[ \t\r].*)?$/gm, '')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/[*`>_]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

export function buildSearchEntries(content: HelpContent, language: string): SearchEntry[] {
  return content.articles(language).map((a) => {
    const text = content.articleText(a.file, language) ?? '';
    return { slug: a.slug, title: a.title, headings: headingsOf(text), bodyText: bodyTextOf(text) };
  });
}

// Built on first use per language and kept for the rest of the run.
const cache = new WeakMap<HelpContent, Map<string, SearchEntry[]>>();

export function searchEntriesFor(language: string, content: HelpContent = helpContent): SearchEntry[] {
  let byLanguage = cache.get(content);
  if (!byLanguage) {
    byLanguage = new Map();
    cache.set(content, byLanguage);
  }
  let entries = byLanguage.get(language);
  if (!entries) {
    entries = buildSearchEntries(content, language);
    byLanguage.set(language, entries);
  }
  return entries;
}

// The body around the match at `at`, with "…" where it was cut.
export function snippet(body: string, at: number, length: number): string {
  const start = Math.max(0, at - BEFORE);
  const end = Math.min(body.length, at + length + AFTER);
  return (start > 0 ? '…' : '') + body.slice(start, end).trim() + (end < body.length ? '…' : '');
}

// Title hits, then heading hits, then body hits, each in article order.
export function searchHelp(entries: SearchEntry[], field: string): SearchResult[] {
  const query = field.trim().toLowerCase();
  if (query.length < MIN_QUERY) return [];
  const groups: Record<SearchHitKind, SearchResult[]> = { title: [], heading: [], body: [] };
  for (const e of entries) {
    if (e.title.toLowerCase().includes(query)) {
      groups.title.push({ slug: e.slug, title: e.title, kind: 'title' });
      continue;
    }
    const heading = e.headings.find((h) => h.toLowerCase().includes(query));
    if (heading !== undefined) {
      groups.heading.push({ slug: e.slug, title: e.title, kind: 'heading', matchContext: heading });
      continue;
    }
    const at = e.bodyText.toLowerCase().indexOf(query);
    if (at >= 0) {
      groups.body.push({ slug: e.slug, title: e.title, kind: 'body', matchContext: snippet(e.bodyText, at, query.length) });
    }
  }
  return [...groups.title, ...groups.heading, ...groups.body];
}
