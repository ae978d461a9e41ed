import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { HelpOpenerContext } from '../shell/helpOpener';
import { CoachMark } from './CoachMark';
import { HintProvider } from './HintProvider';

const store = vi.hoisted(() => ({ values: new Map<string, string>(), failWrites: false, failReads: false }));

vi.mock('../api/commands', () => ({
  getAppSetting: async (key: string) => {
    if (store.failReads) throw new Error('internal error: database is locked');
    return store.values.get(key) ?? null;
  },
  setAppSetting: async (key: string, value: string) => {
    if (store.failWrites) throw new Error('internal error: database is locked');
    store.values.set(key, value);
  },
}));

const CALCULATOR_BODY =
  'The Article 50 Check asks five questions and tells you in plain language whether the labelling duty likely applies to your kind of work.';

const openHelp = vi.fn();

// The calculator view as the shell draws it.
function CalculatorScreen() {
  return <CoachMark name="calculator" body={CALCULATOR_BODY} learnMoreSlug="article-50-overview" />;
}

function App({ children }: { children: React.ReactNode }) {
  return (
    <HelpOpenerContext.Provider value={openHelp}>
      <HintProvider>{children}</HintProvider>
    </HelpOpenerContext.Provider>
  );
}

const settle = () => act(async () => {});
const bodies = () => [...document.querySelectorAll('p')].map((p) => p.textContent);

beforeEach(() => {
  store.values.clear();
  store.failWrites = false;
  store.failReads = false;
  openHelp.mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

describe('calculator coach mark', () => {
  test('shows its text; learn more opens the overview article', async () => {
    render(<App><CalculatorScreen /></App>);
    await settle();
    expect(bodies()).toEqual([CALCULATOR_BODY]);
    const gotIt = screen.getByRole('button', { name: 'Got it' });
    expect(gotIt.getAttribute('title')).toBe('Got it');
    fireEvent.click(screen.getByRole('button', { name: 'Learn more →' }));
    expect(openHelp).toHaveBeenCalledWith('article-50-overview');
  });

  test('dismissing writes hint.calculator_seen and it does not return after a restart', async () => {
    const first = render(<App><CalculatorScreen /></App>);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Got it' }));
    await settle();
    expect(store.values.get('hint.calculator_seen')).toBe('true');
    expect(bodies()).toEqual([]);

    first.unmount();
    render(<App><CalculatorScreen /></App>);
    await settle();
    expect(bodies()).toEqual([]);
  });

  test('a failed dismiss leaves the mark on screen', async () => {
    render(<App><CalculatorScreen /></App>);
    await settle();
    store.failWrites = true;
    fireEvent.click(screen.getByRole('button', { name: 'Got it' }));
    await settle();
    expect(bodies()).toEqual([CALCULATOR_BODY]);
  });

  test.each([
    ['a failed read counts as not seen', { failReads: true }, [CALCULATOR_BODY]],
    ['"" after a reset shows it again', { stored: '' }, [CALCULATOR_BODY]],
    ['"true" keeps it hidden', { stored: 'true' }, []],
  ])('%s', async (_name, given: { failReads?: boolean; stored?: string }, shown) => {
    store.failReads = given.failReads ?? false;
    if (given.stored !== undefined) store.values.set('hint.calculator_seen', given.stored);
    render(<App><CalculatorScreen /></App>);
    await settle();
    expect(bodies()).toEqual(shown);
  });
});

describe('HintProvider', () => {
  // Three screens' marks drawn at once; each can be taken off screen.
  function Marks() {
    const [shown, setShown] = useState(['first_analysis', 'calculator', 'audit_log']);
    return (
      <>
        {shown.map((name) => (
          <div key={name}>
            <CoachMark name={name} body={`tip ${name}`} />
            <button onClick={() => setShown((s) => s.filter((n) => n !== name))}>leave {name}</button>
          </div>
        ))}
      </>
    );
  }

  test('one mark at a time, by priority; the next one shows once it is dismissed or its screen goes', async () => {
    render(<App><Marks /></App>);
    await settle();
    expect(bodies()).toEqual(['tip audit_log']);

    fireEvent.click(screen.getByRole('button', { name: 'Got it' }));
    await settle();
    expect(store.values.get('hint.audit_log_seen')).toBe('true');
    expect(bodies()).toEqual(['tip calculator']);

    fireEvent.click(screen.getByRole('button', { name: 'leave calculator' }));
    await settle();
    expect(bodies()).toEqual(['tip first_analysis']);
  });

  test('a name outside the priority list never shows', async () => {
    render(<App><CoachMark name="elsewhere" body="tip" /></App>);
    await settle();
    expect(bodies()).toEqual([]);
  });
});
