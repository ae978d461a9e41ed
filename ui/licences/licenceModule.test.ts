import { describe, expect, test, vi } from 'vitest';

import { createLicenceLoader, licenceIds, type LicenceModule } from './licenceModule';

describe('licenceIds', () => {
  test.each([
    ['MIT', ['MIT']],
    ['MIT OR Apache-2.0', ['MIT', 'Apache-2.0']],
    ['(MIT OR Apache-2.0) AND Unicode-3.0', ['MIT', 'Apache-2.0', 'Unicode-3.0']],
    ['Apache-2.0 WITH LLVM-exception', ['Apache-2.0', 'LLVM-exception']],
    ['((BSD-3-Clause)AND(Zlib))', ['BSD-3-Clause', 'Zlib']],
    ['  MIT   OR\tISC  ', ['MIT', 'ISC']],
    // operators only split with white space around them
    ['GPL-2.0-OR-LATER', ['GPL-2.0-OR-LATER']],
    ['', []],
  ])('%j', (expression, ids) => {
    expect(licenceIds(expression)).toEqual(ids);
  });
});

const data = { g1: [], packages: [], texts: {} } as unknown as LicenceModule;

describe('createLicenceLoader', () => {
  test('imports once and hands every later use the same module', async () => {
    const importer = vi.fn(async () => ({ default: data }));
    const loader = createLicenceLoader(importer);
    expect(loader.current()).toBeNull();
    const [a, b] = await Promise.all([loader.load(), loader.load()]);
    expect(await loader.load()).toBe(data);
    expect(a).toBe(data);
    expect(b).toBe(data);
    expect(loader.current()).toBe(data);
    expect(importer).toHaveBeenCalledTimes(1);
  });

  test('a module without a default export is used itself', async () => {
    const loader = createLicenceLoader(async () => data);
    expect(await loader.load()).toBe(data);
  });

  test('a failed import rejects, and the next use tries again', async () => {
    const importer = vi
      .fn<() => Promise<unknown>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch dynamically imported module'))
      .mockResolvedValueOnce({ default: data });
    const loader = createLicenceLoader(importer);
    await expect(loader.load()).rejects.toThrow('Failed to fetch');
    expect(loader.current()).toBeNull();
    expect(await loader.load()).toBe(data);
    expect(importer).toHaveBeenCalledTimes(2);
  });
});
