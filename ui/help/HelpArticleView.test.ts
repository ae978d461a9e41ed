import { describe, expect, test } from 'vitest';

import { withReviewNotice } from './HelpArticleView';

const page = '# Title\n\n> **Note.** General information.\n\nBody text.';

describe('the translation notice of reference pages', () => {
  test.each([
    ['a translated reference page gets it inside its notice block', 'article-50/01.md', 'de',
      '# Title\n\n> **Note.** General information.\n>\n> **Ü.** Geprüft nicht.\n\nBody text.'],
    ['the English reference page does not', 'article-50/01.md', 'en', page],
    ['a translated help article does not', 'articles/getting-started.md', 'de', page],
  ])('%s', (_name, file, language, expected) => {
    expect(withReviewNotice(page, file, language, '**Ü.** Geprüft nicht.')).toBe(expected);
  });

  test('a page without a notice block is left as it is', () => {
    expect(withReviewNotice('# Title\n\nBody.', 'article-50/02.md', 'fr', '**T.** x')).toBe('# Title\n\nBody.');
  });
});
