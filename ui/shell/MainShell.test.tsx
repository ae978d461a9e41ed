import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import { useOpenHelp } from './helpOpener';
import { MainShell } from './MainShell';

const flow = vi.hoisted(() => ({ fail: false }));

vi.mock('../workflow/GuidedFlow', () => ({
  GuidedFlow: () => {
    if (flow.fail) throw new Error('drawing failed');
    return <h1>flow</h1>;
  },
}));

// A coach mark's "learn more" inside the calculator view.
vi.mock('../calculator/Article50Check', () => ({
  Article50Check: () => {
    const openHelp = useOpenHelp();
    return <button onClick={() => openHelp('article-50-overview')}>learn more</button>;
  },
}));

vi.mock('../emblem', () => ({ EmblemImage: (p: { alt: string }) => <img alt={p.alt} /> }));

// No welcome, tour or update: the frame alone.
vi.mock('../onboarding', async (original) => ({
  ...(await original<typeof import('../onboarding')>()),
  useOnboardingController: () => ({ shouldShowWelcome: false, tourActive: false }),
  CoachMark: () => null,
}));
vi.mock('../settings/SettingsDialog', () => ({
  SettingsDialog: (p: { onOpenHelp: () => void }) => (
    <div role="dialog">
      <button onClick={p.onOpenHelp}>settings help</button>
    </div>
  ),
}));
vi.mock('../records/RecordsView', () => ({ RecordsView: () => <h1>records</h1> }));
vi.mock('../records/recordsData', () => ({ useRecordsData: () => records }));
const records = vi.hoisted(() => ({ reload: vi.fn(), prependEntry: () => {}, appendAttestation: () => {} }));
vi.mock('../updater/UpdateCheckController', () => ({ useUpdateCheckController: () => ({ available: null }) }));

const entry = (tour: string) => document.querySelector<HTMLButtonElement>(`[data-tour="${tour}"]`)!;
const view = () => document.querySelector('main')!.getAttribute('data-view');
const marked = () => [...document.querySelectorAll('.side-nav.tab-active')].map((b) => b.getAttribute('data-tour'));
const click = (el: Element) => act(() => fireEvent.click(el));

beforeEach(() => {
  flow.fail = false;
  records.reload.mockClear();
});

describe('MainShell', () => {
  test('draws the banner, the rail with its five entries and the set-up caption', () => {
    render(<MainShell />);
    expect(screen.getByRole('banner').textContent).toBe('Kestrin LUMETYour files stay on this device');
    const entries = [...document.querySelectorAll('nav .side-nav')].map((b) => [b.getAttribute('data-tour'), b.textContent]);
    expect(entries).toEqual([
      ['hero', 'Lumet a file'],
      ['audit', 'Records'],
      ['calculator', 'Article 50 Check'],
      ['settings', 'Plan and look'],
      ['help', 'Help'],
    ]);
    expect(document.querySelector('nav .side-group')?.textContent).toBe('Set-up');
    expect(entry('settings').getAttribute('aria-label')).toBe('Plan and look');
    expect(entry('settings').getAttribute('title')).toBe('Plan and look');
    expect(document.querySelector('.side-name')?.innerHTML).toBe('Kestrin <b>LUMET</b>');
    expect(view()).toBe('workflow');
    expect(marked()).toEqual(['hero']);
    expect(entry('hero').getAttribute('aria-current')).toBe('page');
  });

  test.each([
    ['audit', 'audit'],
    ['calculator', 'calculator'],
    ['help', 'help'],
    ['hero', 'workflow'],
  ])('the %s entry shows the %s view and is marked', async (tour, v) => {
    render(<MainShell />);
    if (tour === 'hero') await click(entry('audit'));
    await click(entry(tour));
    expect(view()).toBe(v);
    expect(marked()).toEqual([tour]);
  });

  test('settings mark only their entry, stay open on a second click, and close with a view entry', async () => {
    render(<MainShell />);
    await click(entry('calculator'));
    await click(entry('settings'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(marked()).toEqual(['settings']);
    expect(entry('calculator').getAttribute('aria-current')).toBeNull();
    await click(entry('settings'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(view()).toBe('calculator');
    await click(entry('audit'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(view()).toBe('audit');
    expect(marked()).toEqual(['audit']);
  });

  test('help returns to the view it was opened from, also through settings', async () => {
    render(<MainShell />);
    await click(entry('audit'));
    await click(entry('settings'));
    await click(entry('help'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(view()).toBe('help');
    await click(screen.getByText('Back'));
    expect(view()).toBe('audit');
  });

  test('help opened from the calculator at an article returns there; opening it again keeps the return view', async () => {
    render(<MainShell />);
    await click(entry('calculator'));
    await click(screen.getByText('learn more'));
    expect(view()).toBe('help');
    expect(document.querySelector('[data-slug]')?.getAttribute('data-slug')).toBe('article-50-overview');
    await click(entry('help'));
    expect(document.querySelector('[data-slug]')?.getAttribute('data-slug')).toBe('article-50-overview');
    await click(screen.getByText('Back'));
    expect(view()).toBe('calculator');
  });

  test('the Records loaders run at start and on every switch to Records', async () => {
    render(<MainShell />);
    expect(records.reload).toHaveBeenCalledTimes(1);
    await click(entry('audit'));
    expect(records.reload).toHaveBeenCalledTimes(2);
    await click(entry('calculator'));
    await click(entry('audit'));
    expect(records.reload).toHaveBeenCalledTimes(3);
  });

  test('the settings help entry closes settings and opens help', async () => {
    render(<MainShell />);
    await click(entry('audit'));
    await click(entry('settings'));
    await click(screen.getByText('settings help'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(view()).toBe('help');
    await click(screen.getByText('Back'));
    expect(view()).toBe('audit');
  });

  test('a failure while drawing the guided flow shows the crash panel and leaves the rail working', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    flow.fail = true;
    render(<MainShell />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('Something went wrong on this screen');
    expect(alert.textContent).toContain('Your records are safe. Go back to the start and try again.');
    expect(err.mock.calls.some((c) => c[0] === 'screen failed:')).toBe(true);
    await click(entry('audit'));
    expect(view()).toBe('audit');
    err.mockRestore();
  });
});
