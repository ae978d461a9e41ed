import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { createLatest, useLatest } from './latest';
import { deferred } from '../test/async';

describe('createLatest', () => {
  it('drops an earlier reply that arrives after a later one', async () => {
    const latest = createLatest();
    const shown: string[] = [];
    const request = async (reply: Promise<string>) => {
      const token = latest.begin();
      const value = await reply;
      if (latest.isLatest(token)) shown.push(value);
    };
    const first = deferred<string>();
    const second = deferred<string>();
    const a = request(first.promise);
    const b = request(second.promise);
    second.resolve('second');
    await b;
    first.resolve('first');
    await a;
    expect(shown).toEqual(['second']);
  });

  it('makes every token stale on cancel, and a new request counts again', () => {
    const latest = createLatest();
    const a = latest.begin();
    latest.cancel();
    expect(latest.isLatest(a)).toBe(false);
    const b = latest.begin();
    expect([latest.isLatest(a), latest.isLatest(b)]).toEqual([false, true]);
    // Two guards are independent.
    const other = createLatest();
    other.begin();
    expect(latest.isLatest(b)).toBe(true);
  });
});

describe('useLatest', () => {
  it('keeps one guard across renders and makes its tokens stale when the component goes', () => {
    const { result, rerender, unmount } = renderHook(() => useLatest());
    const guard = result.current;
    const token = guard.begin();
    rerender();
    expect(result.current).toBe(guard);
    expect(guard.isLatest(token)).toBe(true);
    unmount();
    expect(guard.isLatest(token)).toBe(false);
  });
});
