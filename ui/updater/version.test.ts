import { describe, expect, test } from 'vitest';

import { displayVersion, isHttpsUrl, isNewerVersion } from './version';

describe('isNewerVersion', () => {
  test.each([
    ['1.1.10', '1.1.9', true],
    ['1.1.9', '1.1.10', false],
    ['1.2', '1.2.0', false],
    ['1.2.0', '1.2', false],
    ['v1.2.0', '1.1.2', true],
    ['1.2.0', 'v1.2.0', false],
    ['2', '1.9.9', true],
    ['1.9.9', '2', false],
    ['1.1.2', '1.1.2', false],
    ['1.2.0-beta', '1.2.0', false],
    ['1.2.1-beta', '1.2.0', true],
    ['010.0', '9.0', true],
    ['vv2', '1', false],
    ['garbage', '1.1.2', false],
    ['1.x.3', '1.0.2', true],
    ['', '1.1.2', false],
    ['1.1.2', '', true],
  ])('%j against %j: %s', (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer);
  });
});

describe('displayVersion', () => {
  test.each([
    ['1.2.0', 'v1.2.0'],
    ['v1.2.0', 'v1.2.0'],
    ['V1.2.0', 'v1.2.0'],
  ])('%j shows as %j', (version, shown) => {
    expect(displayVersion(version)).toBe(shown);
  });
});

describe('isHttpsUrl', () => {
  test.each([
    ['https://example.test/setup.exe', true],
    ['HTTPS://example.test/a', true],
    ['http://example.test/setup.exe', false],
    ['javascript:alert(1)', false],
    ['file:///C:/setup.exe', false],
    ['https:', false],
    ['example.test/setup.exe', false],
    ['', false],
    [42, false],
    [null, false],
  ])('%j: %s', (url, ok) => {
    expect(isHttpsUrl(url)).toBe(ok);
  });
});
