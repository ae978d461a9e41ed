import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { InLanguage } from '../test/i18n';
import { HelpCentre } from './HelpCentre';

const files = vi.hoisted(() => {
  const index = (titles: string[]) =>
    JSON.stringify({
      sections: [
        {
          id: 'help',
          title: 'Help',
          articles: [
            { slug: 'getting-started', title: titles[0], file: 'articles/getting-started.md' },
            { slug: 'how-reliable-is-the-ai-check', title: titles[1], file: 'articles/how-reliable.md' },
            { slug: 'what-is-stamping', title: titles[2], file: 'articles/what-is-stamping.md' },
          ],
        },
        {
          id: 'article-50',
          title: 'Reference',
          articles: [{ slug: 'article-50-overview', title: titles[3], file: 'article-50/00-at-a-glance.md' }],
        },
      ],
    });
  return {
    'en/index.json': index(['Getting started', 'How reliable is the AI check?', 'What is stamping?', 'Overview']),
    'de/index.json': index(['Erste Schritte', 'Wie zuverlässig ist die KI-Prüfung?', 'Was ist Stempeln?', 'Überblick']),
    'en/articles/getting-started.md': '# Getting started\n\nWelcome. Drop a file.',
    'de/articles/getting-started.md': '# Erste Schritte\n\nWillkommen.',
    'en/articles/how-reliable.md': '# How reliable is the AI check?\n\nThe models are open; see the [licences](licences).',
    'en/articles/what-is-stamping.md': '# What is stamping?\n\nA stamp is signed. Try [the check](/calculator).',
  } as Record<string, string>;
});

vi.mock('./content', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./content')>();
  const fixture = actual.createHelpContent(files);
  return { ...actual, helpContent: fixture, resolveSlug: (slug: string) => actual.resolveSlug(slug, fixture) };
});

vi.mock('./LicencesSlot', () => ({
  HelpLicences: () => <div data-testid="licences-screen">licence list</div>,
}));

afterEach(() => {
  vi.useRealTimers();
});

function open(startSlug?: string) {
  const onClose = vi.fn();
  render(<HelpCentre startSlug={startSlug} onClose={onClose} />);
  return onClose;
}

const crumb = () => document.querySelector('.help4-crumbt')?.textContent ?? null;
const heading = () => document.querySelector('.help4-card h1')?.textContent ?? null;
const marked = () => [...document.querySelectorAll('.help4-item.on')].map((b) => b.textContent);
const back = () => fireEvent.click(screen.getByRole('button', { name: 'Back' }));
const side = (title: string) => fireEvent.click(screen.getByRole('button', { name: title }));

describe('HelpCentre history', () => {
  test('opens at Getting started without a slug; Back there closes help', () => {
    const onClose = open();
    expect(crumb()).toBe('Getting started');
    expect(heading()).toBe('Getting started');
    expect(marked()).toEqual(['Getting started']);
    expect(screen.getByText('Help articles')).toBeTruthy();
    expect(screen.getByText('Article 50 reference')).toBeTruthy();
    back();
    expect(onClose).toHaveBeenCalledOnce();
  });

  test('the licences page from an article link: "Licences" in the breadcrumb, nothing marked, Back returns, then closes', () => {
    const onClose = open('how-reliable-is-the-ai-check');
    fireEvent.click(screen.getByRole('button', { name: 'licences' }));
    expect(crumb()).toBe('Licences');
    expect(screen.getByTestId('licences-screen')).toBeTruthy();
    expect(marked()).toEqual([]);
    expect(document.querySelector('[data-slug]')!.getAttribute('data-slug')).toBe('licences');
    back();
    expect(heading()).toBe('How reliable is the AI check?');
    expect(onClose).not.toHaveBeenCalled();
    back();
    expect(onClose).toHaveBeenCalledOnce();
  });

  test('choosing the current article pushes it again, with the fade for 210 ms', () => {
    vi.useFakeTimers();
    const onClose = open('getting-started');
    expect(document.querySelector('.help4-card.animate-fade-in')).toBeNull();
    side('Getting started');
    expect(document.querySelector('.help4-card.animate-fade-in')).not.toBeNull();
    act(() => vi.advanceTimersByTime(209));
    expect(document.querySelector('.help4-card.animate-fade-in')).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(document.querySelector('.help4-card.animate-fade-in')).toBeNull();
    back();
    expect(heading()).toBe('Getting started');
    expect(onClose).not.toHaveBeenCalled();
    back();
    expect(onClose).toHaveBeenCalledOnce();
  });

  test('a link to an unrecognised target opens Getting started', () => {
    open('what-is-stamping');
    fireEvent.click(screen.getByRole('button', { name: 'the check' }));
    expect(heading()).toBe('Getting started');
    expect(marked()).toEqual(['Getting started']);
    back();
    expect(heading()).toBe('What is stamping?');
  });

  test.each([
    ['an indexed article without a text', 'article-50-overview', 'Overview'],
    ['an unknown start slug', 'no-such-page', null],
  ])('%s shows the no-article text', (_case, slug, title) => {
    open(slug);
    expect(crumb()).toBe(title);
    expect(screen.getByText('Select a topic from the sidebar.')).toBeTruthy();
  });

  test('in German, the German index and texts are used, and a missing text falls back to English', async () => {
    render(
      <InLanguage language="de">
        <HelpCentre onClose={() => {}} />
      </InLanguage>,
    );
    expect(await screen.findByRole('heading', { name: 'Erste Schritte', level: 1 })).toBeTruthy();
    expect(crumb()).toBe('Erste Schritte');
    side('Was ist Stempeln?');
    expect(crumb()).toBe('Was ist Stempeln?');
    expect(heading()).toBe('What is stamping?');
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'stempeln' } });
    expect([...document.querySelectorAll('.help4-hit-t')].map((e) => e.textContent)).toEqual(['Was ist Stempeln?']);
  });
});

describe('HelpSearch', () => {
  const field = () => screen.getByRole<HTMLInputElement>('searchbox');
  const type = (value: string) => fireEvent.change(field(), { target: { value } });
  const drop = () => document.querySelector('.help4-drop');

  test('opens at two characters typed, and shows the no-results text for a blank and a letter', () => {
    open();
    type('s');
    expect(drop()).toBeNull();
    type(' s');
    expect(drop()!.textContent).toBe(
      "No results for ' s' — try a different term, or browse the topics on the left.",
    );
  });

  test('lists title hits before body hits; choosing one empties the field and navigates', () => {
    open();
    type('stamp');
    const hits = [...document.querySelectorAll('.help4-hit')];
    expect(hits.map((h) => h.querySelector('.help4-hit-t')!.textContent)).toEqual(['What is stamping?']);
    type('open');
    expect([...document.querySelectorAll('.help4-hit')].map((h) => h.textContent)).toEqual([
      'How reliable is the AI check?The models are open; see the licences.',
    ]);
    fireEvent.click(document.querySelector('.help4-hit')!);
    expect(field().value).toBe('');
    expect(drop()).toBeNull();
    expect(heading()).toBe('How reliable is the AI check?');
  });

  test('a press outside the search box empties the field; one inside keeps it', () => {
    open();
    type('stamp');
    fireEvent.mouseDown(field());
    expect(field().value).toBe('stamp');
    fireEvent.mouseDown(document.querySelector('.help4-card')!);
    expect(field().value).toBe('');
    expect(drop()).toBeNull();
  });
});
