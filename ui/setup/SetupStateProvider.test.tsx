import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { backend, deferred, makeProgress, makeStatus } from './fakeBackend';
import { SetupPanel } from './SetupPanel';
import { SetupStateProvider, useSetupState } from './SetupStateProvider';
import { advance } from '../test/async';

vi.mock('../api/commands', async () => (await import('./fakeBackend')).commandsMock);

const polls = () => backend.setupProgress.mock.calls.length;
const statusReads = () => backend.setupStatus.mock.calls.length;

// Two panels on one shared state, as the guided flow and the settings would show them.
async function mountTwo(strict = false) {
  const panels = (
    <SetupStateProvider>
      <SetupPanel />
      <SetupPanel variant="inline" onDismiss={() => {}} />
    </SetupStateProvider>
  );
  const view = render(strict ? <StrictMode>{panels}</StrictMode> : panels);
  await advance(0);
  return view;
}

async function startFromPanel() {
  await act(async () => fireEvent.click(screen.getAllByRole('button', { name: /one-time free download/ })[0]));
}

beforeEach(() => {
  vi.useFakeTimers();
  backend.reset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('SetupStateProvider', () => {
  test('reads status and progress once at creation and does not poll while idle', async () => {
    await mountTwo();
    // one status read of its own and one per panel shown
    expect(statusReads()).toBe(3);
    expect(polls()).toBe(1);
    await advance(5000);
    expect(polls()).toBe(1);
    expect(statusReads()).toBe(3);
  });

  test.each([false, true])('one poll per 500 ms for any number of panels while running (strict: %s)', async (strict) => {
    await mountTwo(strict);
    const beforeStart = polls();
    await startFromPanel();
    expect(backend.setupStart).toHaveBeenCalledWith(false);
    const afterStart = polls();
    expect(afterStart).toBe(beforeStart + 1);
    await advance(499);
    expect(polls()).toBe(afterStart);
    await advance(1);
    expect(polls()).toBe(afterStart + 1);
    await advance(1500);
    expect(polls()).toBe(afterStart + 4);
    // both panels follow the same run
    expect(document.querySelectorAll('[data-setup="running"]')).toHaveLength(2);
  });

  test('stops when the run leaves running and reads the status once', async () => {
    await mountTwo();
    await startFromPanel();
    await advance(1000);
    const reads = statusReads();
    backend.progress = makeProgress('cancelled');
    await advance(500);
    const stopped = polls();
    expect(statusReads()).toBe(reads + 1);
    await advance(5000);
    expect(polls()).toBe(stopped);
    expect(statusReads()).toBe(reads + 1);
    expect(document.querySelectorAll('[data-setup="cancelled"]')).toHaveLength(2);
  });

  test('a failed poll is ignored and the next one runs on time', async () => {
    await mountTwo();
    await startFromPanel();
    backend.setupProgress.mockRejectedValueOnce('busy');
    await advance(500);
    const failedAt = polls();
    expect(document.querySelectorAll('[data-setup="running"]')).toHaveLength(2);
    await advance(500);
    expect(polls()).toBe(failedAt + 1);
    backend.progress = makeProgress('done');
    backend.status = makeStatus({ ready: true });
    await advance(500);
    expect(screen.getByText('The AI check is ready.')).toBeTruthy();
  });

  test('an earlier poll answering late does not bring back a finished run', async () => {
    await mountTwo();
    await startFromPanel();
    const slow = deferred<ReturnType<typeof makeProgress>>();
    backend.setupProgress.mockReturnValueOnce(slow.promise);
    await advance(500); // slow poll under way
    backend.progress = makeProgress('failed', { code: 'network' });
    await advance(500); // the next one answers first
    expect(document.querySelectorAll('[data-setup="failed"]')).toHaveLength(2);
    await act(async () => slow.resolve(makeProgress('running')));
    const count = polls();
    await advance(2000);
    expect(polls()).toBe(count);
    expect(document.querySelectorAll('[data-setup="failed"]')).toHaveLength(2);
  });

  test('a start whose run has already ended reads the status again', async () => {
    await mountTwo();
    backend.setupStart.mockImplementationOnce(async () => {
      backend.progress = makeProgress('done');
      backend.status = makeStatus({ ready: true });
    });
    await startFromPanel();
    expect(screen.getByText('The AI check is ready.')).toBeTruthy();
    expect(screen.getByText('The AI check is ready. Drop your file again to analyse it.')).toBeTruthy();
  });

  test('replies that arrive after the provider is gone are dropped', async () => {
    const { unmount } = await mountTwo();
    await startFromPanel();
    const late = deferred<ReturnType<typeof makeProgress>>();
    backend.setupProgress.mockReturnValueOnce(late.promise);
    await advance(500);
    const reads = statusReads();
    unmount();
    // a poll that reports the end of the run would otherwise read the status
    await act(async () => late.resolve(makeProgress('done')));
    await advance(2000);
    expect(statusReads()).toBe(reads);
  });

  test('outside a provider nothing is known and the panel stays hidden', () => {
    function Probe() {
      const s = useSetupState();
      return <span>{s.status === null && s.progress === null ? 'unknown' : 'known'}</span>;
    }
    const { container } = render(
      <>
        <Probe />
        <SetupPanel />
      </>,
    );
    expect(container.textContent).toBe('unknown');
  });
});
