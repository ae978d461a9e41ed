import { afterEach, describe, expect, test, vi } from 'vitest';

import { applyLook, readLook } from './look';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  document.documentElement.removeAttribute('data-look');
  document.documentElement.style.colorScheme = '';
});

describe('look', () => {
  test.each([
    ['day', 'day'],
    ['midnight', 'midnight'],
    ['night', 'night'],
    ['Day', 'night'],
    ['sepia', 'night'],
    [null, 'night'],
  ] as const)('stored %j reads as %s', (stored, look) => {
    if (stored !== null) localStorage.setItem('kn-look', stored);
    expect(readLook()).toBe(look);
  });

  test('unreadable storage reads as night', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readLook()).toBe('night');
  });

  test.each([
    ['night', null, 'dark'],
    ['day', 'day', 'light'],
    ['midnight', 'midnight', 'dark'],
  ] as const)('applying %s sets data-look %j and color-scheme %s, and stores it', (look, attr, scheme) => {
    applyLook('day');
    applyLook(look);
    expect(document.documentElement.getAttribute('data-look')).toBe(attr);
    expect(document.documentElement.style.colorScheme).toBe(scheme);
    expect(localStorage.getItem('kn-look')).toBe(look);
  });

  test('a look that cannot be stored still applies', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(() => applyLook('midnight')).not.toThrow();
    expect(document.documentElement.getAttribute('data-look')).toBe('midnight');
  });
});
