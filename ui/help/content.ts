// The help articles and their indexes, compiled into the bundle as text. Every text is keyed by
// its path below help-content ("en/articles/getting-started.md"), every index by its language.

export interface HelpArticle {
  slug: string;
  title: string;
  file: string;
  seoTitle?: string;
  seoDescription?: string;
}

export interface HelpSection {
  id: string;
  title: string;
  articles: HelpArticle[];
}

export interface HelpIndex {
  sections: HelpSection[];
}

export interface HelpContent {
  // the language's index, else the English one
  index(language: string): HelpIndex;
  // the articles of all sections of the language's index, in order
  articles(language: string): HelpArticle[];
  findArticle(slug: string, language?: string): HelpArticle | undefined;
  // the language's text of the file, else the English text
  articleText(file: string, language: string): string | undefined;
}

const EMPTY_INDEX: HelpIndex = { sections: [] };
const INDEX_FILE = /^([^/]+)\/index\.json$/;

function parseIndex(path: string, text: string): HelpIndex | undefined {
  try {
    const parsed = JSON.parse(text) as HelpIndex;
    if (!Array.isArray(parsed?.sections)) throw new Error('no sections');
    return parsed;
  } catch (e) {
    console.error(`help index ${path} is unreadable:`, e);
    return undefined;
  }
}

// `files` maps a path below help-content to the file's text.
export function createHelpContent(files: Record<string, string>): HelpContent {
  const indexes = new Map<string, HelpIndex>();
  for (const [path, text] of Object.entries(files)) {
    const m = INDEX_FILE.exec(path);
    if (!m) continue;
    const index = parseIndex(path, text);
    if (index) indexes.set(m[1], index);
  }

  const index = (language: string) => indexes.get(language) ?? indexes.get('en') ?? EMPTY_INDEX;
  const articles = (language: string) => index(language).sections.flatMap((s) => s.articles);

  return {
    index,
    articles,
    findArticle: (slug, language = 'en') => articles(language).find((a) => a.slug === slug),
    articleText: (file, language) => files[`${language}/${file}`] ?? files[`en/${file}`],
  };
}

// import.meta.glob keys are relative to this file: "../help-content/en/index.json".
function belowContentFolder(modules: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, text] of Object.entries(modules)) {
    out[key.slice(key.indexOf('help-content/') + 'help-content/'.length)] = text;
  }
  return out;
}

export const helpContent: HelpContent = createHelpContent(
  belowContentFolder(
    import.meta.glob<string>(
      ['../help-content/*/index.json', '../help-content/*/articles/*.md', '../help-content/*/article-50/*.md'],
      { query: '?raw', import: 'default', eager: true },
    ),
  ),
);

export const DEFAULT_SLUG = 'getting-started';
export const LICENCES_SLUG = 'licences';

// Where a navigation to `slug` lands: the slug itself when it is the licences page or an
// article of the English index, otherwise the default article.
export function resolveSlug(slug: string, content: HelpContent = helpContent): string {
  return slug === LICENCES_SLUG || content.findArticle(slug, 'en') ? slug : DEFAULT_SLUG;
}
