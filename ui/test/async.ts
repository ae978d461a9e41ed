// Promise and timer helpers shared by the unit tests.

import { act } from '@testing-library/react';
import { vi } from 'vitest';

// A promise the test settles by hand.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets chained replies settle: `rounds` turns of the microtask queue inside act().
export const flushPromises = (rounds: number) =>
  act(async () => {
    for (let i = 0; i < rounds; i++) await Promise.resolve();
  });

// With fake timers: moves the clock on and lets what fell due settle.
export const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

// With fake timers: runs what is due now and lets its promises settle.
export const flushTimers = () => advance(0);
