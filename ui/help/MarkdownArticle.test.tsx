import { fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { linkKind, MarkdownArticle } from './MarkdownArticle';

const shell = vi.hoisted(() => ({ openUrl: vi.fn((_url: string) => Promise.resolve()) }));
vi.mock('../api/shell', () => shell);

const scrolled = vi.fn();
const navigate = vi.fn();

beforeEach(() => {
  shell.openUrl.mockClear();
  navigate.mockClear();
  scrolled.mockClear();
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled(this.id);
  };
});
afterEach(() => {
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

function draw(md: string) {
  const { container } = render(<MarkdownArticle text={md} onNavigate={navigate} />);
  return container.querySelector('.help4-md')!;
}

const linkNamed = (root: Element, label: string) =>
  [...root.querySelectorAll('a, button, span')].find((el) => el.textContent === label)!;

// each case: the markdown, then what must hold of the drawn article
const cases: [string, string, (root: Element) => void][] = [
  [
    'a script block shows as text and does not run',
    '<script>window.ran = true</script>\n\nafter',
    (root) => {
      expect(root.querySelector('script')).toBeNull();
      expect(root.textContent).toContain('<script>window.ran = true</script>');
      expect((window as { ran?: boolean }).ran).toBeUndefined();
    },
  ],
  [
    'an inline image with onerror shows as text',
    'Look: <img src="x" onerror="window.ran = true"> here',
    (root) => {
      expect(root.querySelector('img')).toBeNull();
      expect(root.querySelector('p')!.textContent).toBe('Look: <img src="x" onerror="window.ran = true"> here');
    },
  ],
  [
    'a javascript: link is emptied to its label',
    '[run me](javascript:alert(1))',
    (root) => {
      expect(root.querySelector('a, button')).toBeNull();
      fireEvent.click(linkNamed(root, 'run me'));
      expect(navigate).not.toHaveBeenCalled();
      expect(shell.openUrl).not.toHaveBeenCalled();
    },
  ],
  [
    'a data: link is emptied to its label',
    '[payload](data:text/html;base64,PHNjcmlwdD4=)',
    (root) => {
      expect(root.querySelector('a, button')).toBeNull();
      expect(root.textContent).toBe('payload');
    },
  ],
  [
    'a "#" link scrolls to its heading inside the article',
    '[Jump](#what-it-says)\n\n## What it says\n\ntext',
    (root) => {
      const link = root.querySelector('a')!;
      expect(fireEvent.click(link)).toBe(false);
      expect(scrolled).toHaveBeenCalledWith('user-content-what-it-says');
      expect(root.querySelector('h2')!.id).toBe('user-content-what-it-says');
    },
  ],
  [
    'a footnote reference scrolls to its note and back',
    'A claim.[^1]\n\n[^1]: The source.',
    (root) => {
      const ref = root.querySelector<HTMLAnchorElement>('a[data-footnote-ref]')!;
      expect(fireEvent.click(ref)).toBe(false);
      expect(scrolled).toHaveBeenLastCalledWith('user-content-fn-1');
      fireEvent.click(root.querySelector('a[data-footnote-backref]')!);
      expect(scrolled).toHaveBeenLastCalledWith('user-content-fnref-1');
      expect(shell.openUrl).not.toHaveBeenCalled();
    },
  ],
  [
    'a slug link navigates inside help',
    'See [what stamping is](what-is-stamping).',
    (root) => {
      const button = root.querySelector('button')!;
      expect(button.textContent).toBe('what stamping is');
      fireEvent.click(button);
      expect(navigate).toHaveBeenCalledWith('what-is-stamping');
      expect(root.querySelector('a')).toBeNull();
    },
  ],
  [
    'a web link goes to the opener and never navigates the page',
    '[the regulation](https://eur-lex.europa.eu/eli/reg/2024/1689/oj)',
    (root) => {
      const a = root.querySelector('a')!;
      expect(a.getAttribute('target')).toBe('_blank');
      expect(a.getAttribute('rel')).toBe('noopener noreferrer');
      expect(fireEvent.click(a)).toBe(false);
      expect(shell.openUrl).toHaveBeenCalledWith('https://eur-lex.europa.eu/eli/reg/2024/1689/oj');
    },
  ],
  [
    'a mail address and a bare web address go to the opener',
    'Write to <help@example.org> or see www.example.org.',
    (root) => {
      const [mail, web] = root.querySelectorAll('a');
      fireEvent.click(mail);
      fireEvent.click(web);
      expect(shell.openUrl.mock.calls).toEqual([['mailto:help@example.org'], ['http://www.example.org']]);
    },
  ],
  [
    'a remote image is not requested; its alt text stands in',
    'Before ![A chart of results](https://example.org/chart.png) after\n\n![](https://example.org/x.png)',
    (root) => {
      expect(root.querySelector('img, [src]')).toBeNull();
      expect(root.querySelector('.help4-alt')!.textContent).toBe('A chart of results');
      expect(root.querySelectorAll('.help4-alt')).toHaveLength(1);
    },
  ],
  [
    'tables, strikethrough and task lists are drawn',
    '| a | b |\n|---|---|\n| 1 | 2 |\n\n~~old~~\n\n- [x] done\n- [ ] open',
    (root) => {
      expect(root.querySelector('.help4-table > table th')!.textContent).toBe('a');
      expect(root.querySelector('del')!.textContent).toBe('old');
      const boxes = [...root.querySelectorAll<HTMLInputElement>('input[type=checkbox]')];
      expect(boxes.map((b) => [b.checked, b.disabled])).toEqual([
        [true, true],
        [false, true],
      ]);
    },
  ],
];

describe('MarkdownArticle', () => {
  test.each(cases)('%s', (_case, md, check) => {
    check(draw(md));
  });

  test('a failing opener is only logged', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell.openUrl.mockImplementationOnce(() => Promise.reject(new Error('not allowed')));
    fireEvent.click(draw('[x](https://example.org)').querySelector('a')!);
    await vi.waitFor(() => expect(err).toHaveBeenCalledWith('opening a link failed:', expect.any(Error)));
    err.mockRestore();
  });

  test.each([
    [undefined, 'none'],
    ['', 'none'],
    ['#fn-1', 'anchor'],
    ['https://example.org', 'external'],
    ['HTTP://example.org', 'external'],
    ['mailto:a@b.c', 'external'],
    ['getting-started', 'slug'],
    ['/calculator', 'slug'],
    ['xmpp:someone@example.org', 'slug'],
  ])('linkKind(%j) is %s', (href, kind) => {
    expect(linkKind(href)).toBe(kind);
  });
});
