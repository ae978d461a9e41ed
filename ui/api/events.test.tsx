import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { dispatchPublished, onPublished, useShellSubscription } from './events';
import type { UnlistenFn } from './transport';

afterEach(() => vi.restoreAllMocks());

describe('kn-published', () => {
  it('carries the entry id to every listener until it stops', () => {
    const seen: number[] = [];
    const stop = onPublished((id) => seen.push(id));
    dispatchPublished(42);
    stop();
    dispatchPublished(43);
    expect(seen).toEqual([42]);
  });
});

// A subscription that completes when the test says so.
function pendingSubscription() {
  const unlisten = vi.fn<UnlistenFn>(() => Promise.resolve());
  let complete!: () => void;
  let fail!: (e: unknown) => void;
  const subscribe = vi.fn(
    () =>
      new Promise<UnlistenFn>((resolve, reject) => {
        complete = () => resolve(unlisten);
        fail = reject;
      }),
  );
  return { subscribe, unlisten, complete: () => complete(), fail: (e: unknown) => fail(e) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('useShellSubscription', () => {
  it('ends the subscription when the component goes', async () => {
    const s = pendingSubscription();
    const { unmount } = renderHook(() => useShellSubscription(s.subscribe, []));
    s.complete();
    await settle();
    expect(s.unlisten).not.toHaveBeenCalled();
    unmount();
    expect(s.unlisten).toHaveBeenCalledTimes(1);
  });

  it('ends a subscription that completes after the component is gone', async () => {
    const s = pendingSubscription();
    const { unmount } = renderHook(() => useShellSubscription(s.subscribe, []));
    unmount();
    s.complete();
    await settle();
    expect(s.unlisten).toHaveBeenCalledTimes(1);
  });

  it('subscribes again when its deps change, ending the earlier one', async () => {
    const unlistens: ReturnType<typeof vi.fn<UnlistenFn>>[] = [];
    const subscribe = () => {
      const u = vi.fn<UnlistenFn>(() => Promise.resolve());
      unlistens.push(u);
      return Promise.resolve(u);
    };
    const { rerender, unmount } = renderHook(({ dep }) => useShellSubscription(subscribe, [dep]), {
      initialProps: { dep: 1 },
    });
    await settle();
    rerender({ dep: 1 });
    rerender({ dep: 2 });
    await settle();
    expect(unlistens.map((u) => u.mock.calls.length)).toEqual([1, 0]);
    unmount();
    expect(unlistens.map((u) => u.mock.calls.length)).toEqual([1, 1]);
  });

  it('logs a refused subscription, whether it fails at once or later', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const s = pendingSubscription();
    const { unmount } = renderHook(() => useShellSubscription(s.subscribe, []));
    s.fail('refused');
    await settle();
    renderHook(() =>
      useShellSubscription(() => {
        throw new Error('no shell');
      }, []),
    );
    await settle();
    expect(log.mock.calls.map((c) => c[1])).toEqual(['refused', new Error('no shell')]);
    unmount();
    expect(s.unlisten).not.toHaveBeenCalled();
  });
});
