import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { AuditEntry } from '../api/commands';
import { entryTime, groupHex, useEntryFacts } from './entryFacts';
import { deferred } from '../test/async';

process.env.TZ = 'UTC';

const commands = vi.hoisted(() => ({ getAuditEntries: vi.fn(), getPublicKey: vi.fn() }));
vi.mock('../api/commands', () => commands);

const SHA = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';
const KEY = 'feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface';

function entry(id: number, over: Partial<AuditEntry> = {}): AuditEntry {
  return {
    id,
    fileName: 'a.jpg',
    filePath: 'C:\\a.jpg',
    fileSize: 1,
    fileType: 'image',
    sha256: SHA,
    timestamp: '2025-03-04T09:05:00Z',
    status: 'analyzed',
    prevHash: null,
    chainHash: 'c',
    analysis: null,
    ...over,
  };
}

function Probe({ id }: { id: number | null }) {
  const f = useEntryFacts(id);
  return <output>{JSON.stringify(f)}</output>;
}
const facts = () => JSON.parse(screen.getByRole('status').textContent ?? '{}');
const flush = () => act(async () => {});

describe('groupHex', () => {
  test.each([
    ['a SHA-256 shows four, four, an ellipsis, four, four', SHA, '0123 4567 … 89ab cdef'],
    ['16 characters are shown whole', '0123456789abcdef', '0123456789abcdef'],
    ['17 characters are grouped', '0123456789abcdefX', '0123 4567 … 9abc defX'],
    ['an empty text is empty', '', ''],
    ['a missing text is empty', null, ''],
    ['an absent text is empty', undefined, ''],
  ])('%s', (_, input, shown) => {
    expect(groupHex(input)).toBe(shown);
  });
});

test('the time is the local date and time in the language, British English for en', () => {
  expect(entryTime('2025-03-04T09:05:00Z', 'en')).toBe('4 Mar 2025, 09:05');
  expect(entryTime('2025-03-04T09:05:00Z', 'de')).toBe('4. März 2025, 09:05');
  expect(entryTime('not a time', 'en')).toBeUndefined();
});

describe('useEntryFacts', () => {
  beforeEach(() => {
    commands.getAuditEntries.mockReset();
    commands.getPublicKey.mockReset();
  });
  afterEach(() => vi.restoreAllMocks());

  test('asks for the newest 500 records and the key, and shows nothing until both have settled', async () => {
    const entries = deferred<AuditEntry[]>();
    commands.getAuditEntries.mockReturnValue(entries.promise);
    commands.getPublicKey.mockResolvedValue(KEY);
    render(<Probe id={7} />);
    await flush();
    expect(commands.getAuditEntries).toHaveBeenCalledWith(500);
    expect(facts()).toEqual({});
    entries.resolve([entry(9), entry(7, { sha256: 'ab'.repeat(32) })]);
    await flush();
    expect(facts()).toEqual({ fingerprint: 'ab'.repeat(32), time: '4 Mar 2025, 09:05', publicKey: KEY });
  });

  test.each([
    ['an entry older than the newest 500 keeps no fingerprint or time', () => Promise.resolve([entry(9)]), () => Promise.resolve(KEY), { publicKey: KEY }],
    ['failed loads leave every fact absent', () => Promise.reject('database error: x'), () => Promise.reject('no cryptographic identity found'), {}],
  ])('%s', async (_, entries, key, shown) => {
    commands.getAuditEntries.mockImplementation(entries);
    commands.getPublicKey.mockImplementation(key);
    render(<Probe id={7} />);
    await flush();
    expect(facts()).toEqual(shown);
  });

  test('asks nothing without an entry id, and never shows the facts of a previous entry', async () => {
    const first = deferred<AuditEntry[]>();
    commands.getAuditEntries.mockReturnValueOnce(first.promise).mockResolvedValueOnce([entry(2, { sha256: 'second' })]);
    commands.getPublicKey.mockResolvedValue(KEY);
    const { rerender } = render(<Probe id={null} />);
    await flush();
    expect(commands.getAuditEntries).not.toHaveBeenCalled();

    rerender(<Probe id={1} />);
    rerender(<Probe id={2} />);
    await flush();
    expect(facts().fingerprint).toBe('second');
    first.resolve([entry(1, { sha256: 'first' })]);
    await flush();
    expect(facts().fingerprint).toBe('second');
  });
});
