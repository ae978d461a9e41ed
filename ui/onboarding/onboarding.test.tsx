import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { GuidedTour } from './GuidedTour';
import { onboardingKeys } from './keys';
import { useOnboardingController, type OnboardingController } from './OnboardingController';
import { WelcomeDialog } from './WelcomeDialog';

// The settings table: writes can be made to fail, reads can be held back.
const store = vi.hoisted(() => ({
  values: new Map<string, string>(),
  writes: [] as [string, string][],
  failWrites: false,
  failReads: false,
  heldRead: null as Promise<void> | null,
}));

vi.mock('../api/commands', () => ({
  getAppSetting: async (key: string) => {
    if (store.heldRead) await store.heldRead;
    if (store.failReads) throw new Error('internal error: database is locked');
    return store.values.get(key) ?? null;
  },
  setAppSetting: async (key: string, value: string) => {
    store.writes.push([key, value]);
    if (store.failWrites) throw new Error('internal error: database is locked');
    store.values.set(key, value);
  },
}));

vi.mock('../emblem', () => ({ EmblemImage: (p: { alt: string }) => <img alt={p.alt} /> }));

let controller: OnboardingController;

// Mounted the way the shell mounts it, with the rail entries the tour points at.
function Shell({ withCalculator = true }: { withCalculator?: boolean }) {
  const o = useOnboardingController();
  controller = o;
  return (
    <>
      <nav>
        <button data-tour="hero">Lumet a file</button>
        <button data-tour="audit">Records</button>
        {withCalculator && <button data-tour="calculator">Article 50 Check</button>}
        <button data-tour="settings">Plan and look</button>
        <button data-tour="help">Help</button>
      </nav>
      {o.shouldShowWelcome && <WelcomeDialog onStartTour={() => void o.startTour()} onSkip={() => void o.skipOnboarding()} />}
      {o.tourActive && (
        <GuidedTour step={o.currentStep} onNext={o.nextStep} onBack={o.prevStep} onSkip={() => void o.endTour()} />
      )}
    </>
  );
}

const settle = () => act(async () => {});
const click = async (name: string | RegExp) => {
  fireEvent.click(screen.getByRole('button', { name }));
  await settle();
};
const welcome = () => screen.queryByRole('dialog', { name: /helps you prepare AI disclosures/ });
const popover = () => document.querySelector<HTMLElement>('[role="dialog"][aria-label]');
const counter = () => popover()?.querySelector('span')?.textContent;
const hole = () => document.querySelector('#tour-spotlight-mask rect[fill="black"]');
const dimmer = () => document.querySelector('svg > rect')!;
const allKeys = Object.values(onboardingKeys);

function placeRect(tour: string, r: { left: number; top: number; width: number; height: number }) {
  const el = document.querySelector(`[data-tour="${tour}"]`)!;
  el.getBoundingClientRect = () => ({ ...r, right: r.left + r.width, bottom: r.top + r.height, x: r.left, y: r.top, toJSON: () => r });
}

async function startFresh(props?: { withCalculator?: boolean }) {
  render(<Shell {...props} />);
  await settle();
}

beforeEach(() => {
  store.values.clear();
  store.writes = [];
  store.failWrites = false;
  store.failReads = false;
  store.heldRead = null;
  vi.spyOn(console, 'error').mockImplementation(() => {});
  window.innerWidth = 1280;
  window.innerHeight = 800;
});

afterEach(() => vi.restoreAllMocks());

describe('welcome', () => {
  test('first start: nothing until the setting has been read, then the welcome', async () => {
    let release!: () => void;
    store.heldRead = new Promise((r) => (release = r));
    render(<Shell />);
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();

    release();
    await settle();
    const dialog = welcome()!;
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('aria-labelledby')).toBe('welcome-body');
    expect(dialog.parentElement!.className).toContain('z-[70]');
    expect(dialog.querySelector('img')!.getAttribute('alt')).toBe('');
  });

  test.each([
    ['"true"', 'true', false],
    ['"" after a reset', '', true],
    ['another value', 'yes', true],
  ])('welcome_seen %s: welcome shown = %s', async (_name, stored, shown) => {
    store.values.set(onboardingKeys.WELCOME_SEEN, stored);
    await startFresh();
    expect(welcome() !== null).toBe(shown);
  });

  test('a failed read counts as not seen', async () => {
    store.failReads = true;
    await startFresh();
    expect(welcome()).not.toBeNull();
  });

  test('skip writes both keys, closes the welcome and starts no tour', async () => {
    await startFresh();
    await click("Skip — I'll explore on my own");
    expect(store.values.get(onboardingKeys.WELCOME_SEEN)).toBe('true');
    expect(store.values.get(onboardingKeys.TOUR_COMPLETED)).toBe('true');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('a setting is written before the screen changes', () => {
  test('a failed write keeps the welcome open; a store that keeps failing still lets it close for this run', async () => {
    await startFresh();
    store.failWrites = true;
    await click('Take a quick tour');
    expect(store.writes).toEqual([[onboardingKeys.WELCOME_SEEN, 'true']]);
    expect(welcome()).not.toBeNull();
    expect(popover()).toBeNull();

    await click('Take a quick tour');
    expect(welcome()).toBeNull();
    expect(counter()).toBe('1 of 6');
    expect(store.values.has(onboardingKeys.WELCOME_SEEN)).toBe(false);
  });

  test('every welcome shown starts the count of failures afresh', async () => {
    await startFresh();
    store.failWrites = true;
    await click("Skip — I'll explore on my own");
    store.failWrites = false;
    await click("Skip — I'll explore on my own");
    expect(welcome()).toBeNull();

    await act(() => controller.resetOnboarding());
    store.failWrites = true;
    await click("Skip — I'll explore on my own");
    expect(welcome()).not.toBeNull();
  });

  test('a failed write keeps the tour at its step until it keeps failing', async () => {
    await startFresh();
    await click('Take a quick tour');
    await click('Next');
    store.failWrites = true;
    fireEvent.keyDown(window, { key: 'Escape' });
    await settle();
    expect(counter()).toBe('2 of 6');
    fireEvent.keyDown(window, { key: 'Escape' });
    await settle();
    expect(popover()).toBeNull();
  });

  test('a failed reset changes nothing and reports it', async () => {
    await startFresh();
    await click("Skip — I'll explore on my own");
    store.failWrites = true;
    let stored: boolean | undefined;
    await act(async () => {
      stored = await controller.resetOnboarding();
    });
    expect(stored).toBe(false);
    expect(welcome()).toBeNull();
  });
});

describe('tour', () => {
  test('"Take a quick tour" writes welcome_seen and shows step 1 centred, unlit, with an invisible Back', async () => {
    await startFresh();
    await click('Take a quick tour');
    expect(store.writes).toEqual([[onboardingKeys.WELCOME_SEEN, 'true']]);
    expect(welcome()).toBeNull();

    const card = screen.getByRole('dialog', { name: 'What Kestrin LUMET does' });
    expect(counter()).toBe('1 of 6');
    expect(card.style.top).toBe('50%');
    expect(card.style.transform).toBe('translate(-50%, -50%)');
    expect(card.parentElement!.className).toContain('z-[80]');
    expect(hole()).toBeNull();
    expect(dimmer().getAttribute('mask')).toBeNull();
    const back = screen.getByRole('button', { name: 'Back' }) as HTMLButtonElement;
    expect(back.disabled).toBe(true);
    expect(back.className).toContain('opacity-0');
  });

  test('step 2 lights the first entry with an 8 px margin and follows it when the window is resized', async () => {
    await startFresh();
    placeRect('hero', { left: 12, top: 120, width: 224, height: 40 });
    await click('Take a quick tour');
    await click('Next');

    const card = screen.getByRole('dialog', { name: 'Start here' });
    const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((a) => hole()!.getAttribute(a));
    expect([x, y, w, h]).toEqual(['4', '112', '240', '56']);
    expect(dimmer().getAttribute('mask')).toBe('url(#tour-spotlight-mask)');
    expect([card.style.left, card.style.top]).toEqual(['16px', '182px']);
    expect((screen.getByRole('button', { name: 'Back' }) as HTMLButtonElement).disabled).toBe(false);

    // the rail narrows at 1,000 px
    window.innerWidth = 1000;
    placeRect('hero', { left: 12, top: 120, width: 46, height: 40 });
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(hole()!.getAttribute('width')).toBe('62');
  });

  test('an entry that is not drawn gives the centred popover over a fully dimmed window', async () => {
    await startFresh({ withCalculator: false });
    await click('Take a quick tour');
    for (let i = 0; i < 3; i++) await click('Next');
    expect(counter()).toBe('4 of 6');
    expect(popover()!.style.top).toBe('50%');
    expect(hole()).toBeNull();
    expect(dimmer().getAttribute('mask')).toBeNull();
  });

  test('Back returns a step; "Get started" on the last step ends the tour', async () => {
    await startFresh();
    await click('Take a quick tour');
    await click('Next');
    await click('Next');
    await click('Back');
    expect(counter()).toBe('2 of 6');
    for (let i = 0; i < 4; i++) await click('Next');
    expect(counter()).toBe('6 of 6');
    expect(screen.queryByRole('button', { name: 'Next' })).toBeNull();
    await click('Get started');
    expect(popover()).toBeNull();
    expect(store.values.get(onboardingKeys.TOUR_COMPLETED)).toBe('true');
  });

  test('Escape on step 3 ends the tour and writes tour_completed; replay starts at step 1 without the welcome', async () => {
    await startFresh();
    await click('Take a quick tour');
    await click('Next');
    await click('Next');
    expect(counter()).toBe('3 of 6');

    fireEvent.keyDown(document.body, { key: 'Escape' });
    await settle();
    expect(popover()).toBeNull();
    expect(store.values.get(onboardingKeys.TOUR_COMPLETED)).toBe('true');

    const writes = store.writes.length;
    act(() => controller.replayTour());
    expect(screen.getByRole('dialog', { name: 'What Kestrin LUMET does' })).toBeTruthy();
    expect(counter()).toBe('1 of 6');
    expect(welcome()).toBeNull();
    expect(store.writes.length).toBe(writes);
  });

  test('the close button skips the tour', async () => {
    await startFresh();
    await click('Take a quick tour');
    const close = screen.getByRole('button', { name: 'Skip tour' });
    expect(close.getAttribute('title')).toBe('Skip tour');
    await click('Skip tour');
    expect(popover()).toBeNull();
    expect(store.values.get(onboardingKeys.TOUR_COMPLETED)).toBe('true');
  });
});

describe('reset', () => {
  test('writes "" to all five keys, ends the tour and shows the welcome again', async () => {
    for (const key of allKeys) store.values.set(key, 'true');
    await startFresh();
    expect(welcome()).toBeNull();
    act(() => controller.replayTour());
    await click('Next');

    let stored: boolean | undefined;
    await act(async () => {
      stored = await controller.resetOnboarding();
    });
    expect(stored).toBe(true);
    expect(store.writes.sort()).toEqual(allKeys.map((k) => [k, '']).sort());
    expect(popover()).toBeNull();
    expect(welcome()).not.toBeNull();
  });

  test('a reset made while the first read is still under way is not undone by it', async () => {
    store.values.set(onboardingKeys.WELCOME_SEEN, 'true');
    let release!: () => void;
    store.heldRead = new Promise((r) => (release = r));
    render(<Shell />);
    await act(() => controller.resetOnboarding());
    expect(welcome()).not.toBeNull();
    // the held read still answers "true"
    store.values.set(onboardingKeys.WELCOME_SEEN, 'true');
    release();
    await settle();
    expect(welcome()).not.toBeNull();
  });
});
