import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { SetupRunState } from '../api/commands';
import { backend, makeProgress, makeStatus, MB } from './fakeBackend';
import { SetupPanel, type SetupPanelProps } from './SetupPanel';
import { SetupStateProvider } from './SetupStateProvider';
import { advance } from '../test/async';

vi.mock('../api/commands', async () => (await import('./fakeBackend')).commandsMock);


async function mount(props: SetupPanelProps = {}) {
  const view = render(
    <SetupStateProvider>
      <SetupPanel {...props} />
    </SetupStateProvider>,
  );
  await advance(0);
  return view;
}

const card = () => document.querySelector('[data-setup]');
const buttonLabels = () => screen.queryAllByRole('button').map((b) => b.textContent);
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;
const has = (text: string) => document.body.textContent!.includes(text);

const START = 'Set up the AI check: one-time free download, up to about 715 MB';
const RESUME = 'Continue download (120 MB already saved)';
const NOTE = 'Download paused. 120 MB already saved.';
const INTRO = 'The AI check needs a few components';
const FREE = '50.0 GB free on this drive';
const IO = 'A file could not be saved. Check the free disk space and try again.';

beforeEach(() => {
  vi.useFakeTimers();
  backend.reset();
});
afterEach(() => {
  vi.useRealTimers();
});

interface Case {
  state: SetupRunState;
  saved: number;
  code?: string;
  shown: string;
  buttons: string[];
  // what each button sends: the `clean` of setup_start, or a cancel
  sends: (boolean | 'cancel')[];
  alert?: string;
  note?: boolean;
}

const cases: [string, Case][] = [
  ['idle, nothing saved', { state: 'idle', saved: 0, shown: 'idle', buttons: [START], sends: [false] }],
  ['idle with partial downloads', { state: 'idle', saved: 120 * MB, shown: 'idle', buttons: [RESUME, 'Start over'], sends: [false, true], note: true }],
  ['done while the status is not ready', { state: 'done', saved: 0, shown: 'idle', buttons: [START], sends: [false] }],
  ['running', { state: 'running', saved: 120 * MB, shown: 'running', buttons: ['Cancel'], sends: ['cancel'] }],
  ['cancelled with bytes saved', { state: 'cancelled', saved: 120 * MB, shown: 'cancelled', buttons: [RESUME, 'Start over'], sends: [false, true], note: true }],
  [
    'network failure keeps the partial data',
    {
      state: 'failed', saved: 120 * MB, code: 'network', shown: 'failed', buttons: [RESUME, 'Start over'], sends: [false, true],
      alert: 'The download was interrupted. What was already downloaded is kept, so it can continue where it stopped.',
    },
  ],
  [
    'hash mismatch never continues',
    {
      state: 'failed', saved: 120 * MB, code: 'hash-mismatch', shown: 'failed', buttons: ['Try again', 'Start over'], sends: [false, true],
      alert: 'A downloaded file failed its safety check and was deleted. Please start over.',
    },
  ],
  [
    'hash mismatch with nothing saved',
    {
      state: 'failed', saved: 0, code: 'hash-mismatch', shown: 'failed', buttons: ['Try again'], sends: [false],
      alert: 'A downloaded file failed its safety check and was deleted. Please start over.',
    },
  ],
  [
    'http status',
    {
      state: 'failed', saved: 0, code: 'http-503', shown: 'failed', buttons: ['Try again'], sends: [false],
      alert: 'The download server answered with an error (503). Please try again later.',
    },
  ],
  [
    'disk full',
    {
      state: 'failed', saved: 0, code: 'disk-full', shown: 'failed', buttons: ['Try again'], sends: [false],
      alert: 'Not enough free disk space: 800 MB needed, 1.5 GB free. Free up some space and try again.',
    },
  ],
  [
    'an item whose download cannot be checked',
    {
      state: 'failed', saved: 0, code: 'no-digest', shown: 'failed', buttons: ['Try again'], sends: [false],
      alert:
        'This version of LUMET cannot yet check a component before installing it, so nothing was downloaded. A later update will make the download possible.',
    },
  ],
  ['extract', { state: 'failed', saved: 0, code: 'extract', shown: 'failed', buttons: ['Try again'], sends: [false], alert: 'The tools could not be unpacked. Please start over.' }],
  ['io', { state: 'failed', saved: 0, code: 'io', shown: 'failed', buttons: ['Try again'], sends: [false], alert: IO }],
  ['an unforeseen code', { state: 'failed', saved: 0, code: 'quota', shown: 'failed', buttons: ['Try again'], sends: [false], alert: IO }],
];

describe('SetupPanel', () => {
  test.each(cases)('%s', async (_, c) => {
    backend.status = makeStatus({ saved: c.saved });
    backend.progress = makeProgress(c.state, { code: c.code, needed: 800 * MB, free: 1_500 * MB });
    // the run state stays as it is, so every button can be pressed in turn
    backend.setupStart.mockResolvedValue(undefined);
    await mount();

    expect(card()!.getAttribute('data-setup')).toBe(c.shown);
    expect(buttonLabels()).toEqual(c.buttons);
    expect(alertText()).toBe(c.alert ?? null);
    expect(has(NOTE)).toBe(c.note ?? false);
    expect(has(FREE)).toBe(c.shown !== 'running' && c.shown !== 'failed');
    expect(has(INTRO)).toBe(c.shown === 'idle');
    const rows = document.querySelectorAll('[data-setup-item]');
    expect(rows.length).toBe(c.shown === 'idle' ? 0 : 3);

    for (const [i, send] of c.sends.entries()) {
      backend.setupStart.mockClear();
      await act(async () => fireEvent.click(screen.getAllByRole('button')[i]));
      if (send === 'cancel') {
        expect(backend.setupCancel).toHaveBeenCalledTimes(1);
        expect(backend.setupStart).not.toHaveBeenCalled();
      } else {
        expect(backend.setupStart.mock.calls).toEqual([[send]]);
      }
    }
  });

  test('item rows: one merged image row, texts per phase and the bar', async () => {
    backend.progress = makeProgress('running', {
      items: [
        { id: 'image_cf', phase: 'downloading', done: 10 * MB, total: 300 * MB },
        { id: 'image_vav', phase: 'pending', done: 0, total: 100 * MB },
        { id: 'audio', phase: 'verifying', done: 378 * MB, total: 378 * MB },
        { id: 'ffmpeg', phase: 'extracting', done: 114 * MB, total: 114 * MB },
      ],
    });
    const { unmount } = await mount();
    const rows = () =>
      [...document.querySelectorAll('[data-setup-item]')].map((r) => [
        r.getAttribute('data-setup-item'),
        r.getAttribute('data-setup-phase'),
        r.textContent,
        r.querySelector('[role="progressbar"]')!.getAttribute('aria-valuenow'),
      ]);
    expect(rows()).toEqual([
      ['image', 'downloading', 'Image analysis10 MB of 400 MB', '3'],
      ['audio', 'verifying', 'Audio analysisChecking file…', '100'],
      ['ffmpeg', 'extracting', 'Audio and video supportUnpacking…', '100'],
    ]);
    unmount();

    // an item installed before the run reports done 0 and still shows a full bar
    backend.progress = makeProgress('failed', {
      code: 'io',
      items: [
        { id: 'image_cf', phase: 'done', done: 0, total: 22 * MB },
        { id: 'image_vav', phase: 'done', done: 198 * MB, total: 198 * MB },
        { id: 'audio', phase: 'failed', done: 0, total: 378 * MB },
        { id: 'ffmpeg', phase: 'pending', done: 0, total: 114 * MB },
      ],
    });
    await mount();
    expect(rows()).toEqual([
      ['image', 'done', 'Image analysisReady', '100'],
      ['audio', 'failed', 'Audio analysisFailed', '0'],
      ['ffmpeg', 'pending', 'Audio and video supportWaiting', '0'],
    ]);
  });

  test('with the status ready and no run this session, nothing is shown', async () => {
    backend.status = makeStatus({ ready: true });
    const { container } = render(
      <SetupStateProvider>
        <SetupPanel />
        <SetupPanel variant="inline" onDismiss={() => {}} />
      </SetupStateProvider>,
    );
    await advance(0);
    expect(container.innerHTML).toBe('');
  });

  test.each([
    ['hero', 'The AI check is ready.'],
    ['inline', 'The AI check is ready. Drop your file again to analyse it.'],
  ] as const)('a finished run shows the %s ready notice for 8 s', async (variant, text) => {
    backend.status = makeStatus({ saved: 120 * MB });
    backend.progress = makeProgress('running');
    await mount({ variant });
    expect(card()!.getAttribute('data-setup')).toBe('running');

    backend.progress = makeProgress('done');
    backend.status = makeStatus({ ready: true });
    await advance(500);
    const notice = screen.getByRole('status');
    expect(notice.getAttribute('data-setup')).toBe('done');
    expect(notice.textContent).toBe(text);
    await advance(7_999);
    expect(screen.queryByRole('status')).not.toBeNull();
    await advance(1);
    expect(card()).toBeNull();
  });

  test('a panel shown after the run finished shows the notice once more', async () => {
    backend.status = makeStatus({ ready: true });
    backend.progress = makeProgress('done');
    await mount({ variant: 'inline' });
    expect(screen.getByRole('status').textContent).toBe('The AI check is ready. Drop your file again to analyse it.');
    await advance(8_000);
    expect(card()).toBeNull();
  });

  test('Dismiss is offered only with onDismiss and never while running', async () => {
    const onDismiss = vi.fn();
    const { unmount } = await mount({ variant: 'inline', onDismiss });
    expect(has(INTRO)).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(onDismiss).toHaveBeenCalledTimes(1);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: START })));
    expect(card()!.getAttribute('data-setup')).toBe('running');
    expect(screen.queryByRole('button', { name: 'Dismiss' })).toBeNull();
    unmount();

    await mount({ variant: 'inline' });
    expect(screen.queryByRole('button', { name: 'Dismiss' })).toBeNull();
  });

  test('no free space known hides the disk-free line', async () => {
    backend.status = makeStatus({ free: 0 });
    await mount();
    expect(has('free on this drive')).toBe(false);
  });

  test('a failing setup_start leaves the panel as it was', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.setupStart.mockRejectedValueOnce('refused');
    await mount();
    const before = card()!.outerHTML;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: START })));
    await advance(2_000);
    expect(card()!.outerHTML).toBe(before);
    expect(backend.setupProgress).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });

  test('a status that cannot be read hides the panel', async () => {
    backend.setupStatus.mockRejectedValue('unavailable');
    const { container } = await mount();
    expect(container.innerHTML).toBe('');
  });
});
