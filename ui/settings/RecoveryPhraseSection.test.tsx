import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { RecoveryPhraseSection } from './RecoveryPhraseSection';
import { advance } from '../test/async';

const cmd = vi.hoisted(() => ({ identityExists: vi.fn(), revealMnemonic: vi.fn() }));
vi.mock('../api/commands', () => cmd);

const PHRASE = 'apple brave cedar delta eagle fable giant harbor island jelly koala lemon';
const WORDS = PHRASE.split(' ');

const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const has = (text: string) => (document.body.textContent ?? '').includes(text);
const shownWords = () => screen.queryAllByRole('listitem').map((li) => li.textContent);
const timerLine = () => /Hiding in (\d+)s/.exec(document.body.textContent ?? '')?.[1] ?? null;

async function mount() {
  const view = render(<RecoveryPhraseSection />);
  await advance(0);
  return view;
}

async function reveal() {
  click('Show recovery phrase');
  click('Confirm');
  await advance(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  cmd.identityExists.mockReset().mockResolvedValue(true);
  cmd.revealMnemonic.mockReset().mockResolvedValue(PHRASE);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('RecoveryPhraseSection', () => {
  test.each([
    ['no identity', () => cmd.identityExists.mockResolvedValue(false)],
    ['a failed identity check', () => cmd.identityExists.mockRejectedValue('io error: locked')],
  ])('%s shows the note and no way to reveal', async (_, arrange) => {
    arrange();
    await mount();
    expect(has('No identity created yet.')).toBe(true);
    expect(screen.queryByRole('button')).toBeNull();
  });

  test('shows nothing until the identity question is answered', async () => {
    cmd.identityExists.mockReturnValue(new Promise(() => {}));
    const { container } = await mount();
    expect(container.textContent).toBe('');
  });

  test('Dismiss leaves the phrase hidden and asks nothing', async () => {
    await mount();
    click('Show recovery phrase');
    expect(has('Are you on a trusted device?')).toBe(true);
    click('Dismiss');
    expect(screen.getByRole('button', { name: 'Show recovery phrase' })).toBeTruthy();
    expect(cmd.revealMnemonic).not.toHaveBeenCalled();
  });

  test('the revealed words count down from 60 once a second and are gone after 60 s', async () => {
    await mount();
    await reveal();
    expect(shownWords()).toEqual(WORDS.map((w, i) => `${i + 1}${w}`));
    expect(timerLine()).toBe('60');

    await advance(999);
    expect(timerLine()).toBe('60');
    await advance(1);
    expect(timerLine()).toBe('59');
    await advance(57_000);
    expect(timerLine()).toBe('2');
    await advance(1_000);
    expect(timerLine()).toBe('1');
    expect(shownWords()).toHaveLength(12);

    await advance(1_000);
    expect(shownWords()).toEqual([]);
    expect(timerLine()).toBeNull();
    expect(has('apple')).toBe(false);
    expect(screen.getByRole('button', { name: 'Show recovery phrase' })).toBeTruthy();
    // the ticker has stopped
    expect(vi.getTimerCount()).toBe(0);
  });

  test('Hide now clears the words at once, and a second reveal starts again at 60', async () => {
    await mount();
    await reveal();
    await advance(20_000);
    expect(timerLine()).toBe('40');

    click('Hide now');
    expect(shownWords()).toEqual([]);
    expect(has('apple')).toBe(false);
    expect(vi.getTimerCount()).toBe(0);

    await reveal();
    expect(timerLine()).toBe('60');
    await advance(60_000);
    expect(shownWords()).toEqual([]);
  });

  test('a failed reveal shows nothing and leaves the section hidden', async () => {
    cmd.revealMnemonic.mockRejectedValue('internal error: no key');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await mount();
    await reveal();
    expect(shownWords()).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Show recovery phrase' })).toBeTruthy();
    expect(log).not.toHaveBeenCalled();
    log.mockRestore();
  });

  test('the phrase is never written to the console or to storage, and leaving stops the ticker', async () => {
    const spies = (['log', 'info', 'warn', 'error', 'debug'] as const).map((m) =>
      vi.spyOn(console, m).mockImplementation(() => {}),
    );
    const { unmount } = await mount();
    await reveal();
    await advance(3_000);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    for (const spy of spies) {
      expect(spy.mock.calls.flat().join(' ')).not.toContain('apple');
      spy.mockRestore();
    }
    expect(JSON.stringify({ ...localStorage })).not.toContain('apple');
    expect(JSON.stringify({ ...sessionStorage })).not.toContain('apple');
  });
});
