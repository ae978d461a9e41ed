import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { PublishResult } from '../api/commands';
import { onPublished } from '../api/events';
import { translateWith } from '../i18n/translate';
import { dictionaries } from '../i18n/dictionaries';
import { PublishBlock, publishErrorText } from './PublishBlock';
import { flushTimers } from '../test/async';

const commands = vi.hoisted(() => ({ publishToNetwork: vi.fn() }));
vi.mock('../api/commands', () => commands);

const t = (key: string, values?: Record<string, string | number>) => translateWith(dictionaries, 'en', key, values);

const REJECTED = 'The network rejected this record. Ensure the file has been analysed before publishing.';
const UNREACHABLE = 'Could not reach the verification network. Check your connection and try again.';

let heard: number[];
let stopListening: () => void;

const flush = flushTimers;
const press = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const publish = async () => {
  press(/^Publish (the record|to verification network)$/);
  press('Publish record');
  await flush();
};

beforeEach(() => {
  vi.useFakeTimers();
  commands.publishToNetwork.mockReset();
  heard = [];
  stopListening = onPublished((id) => heard.push(id));
});

afterEach(() => {
  stopListening();
  vi.useRealTimers();
});

describe('publishErrorText', () => {
  test.each([
    ['the service refused the signature', 'network error: The verification network rejected this record — signature invalid.', REJECTED],
    ['a signature word alone', 'internal error: bad signature', REJECTED],
    ['too many requests', 'network error: the service answered 429', UNREACHABLE],
    ['no connection', 'network error: connection refused', UNREACHABLE],
    ['the tests are case-sensitive', 'Network error: REJECTED', 'The network could not be reached. (REJECTED)'],
    ['a local failure goes through the general mapping', 'internal error: no cryptographic identity found', 'An internal error occurred. (no cryptographic identity found)'],
    ['an unknown text is shown as it is', 'no cryptographic identity found', 'no cryptographic identity found'],
  ])('%s', (_, failure, shown) => {
    expect(publishErrorText(failure, t)).toBe(shown);
  });

  test('an error object is read by its message', () => {
    expect(publishErrorText(new Error('network error: timed out'), t)).toBe(UNREACHABLE);
  });
});

describe('the block', () => {
  test.each([
    ['compact', true, 'Publish the record'],
    ['full', false, 'Publish to verification network'],
  ])('%s: the button opens the consent box; Not now sends nothing', (_, compact, label) => {
    render(<PublishBlock entryId={7} compact={compact} />);
    press(label);
    expect(screen.getByText('Publish record', { selector: 'b' })).toBeTruthy();
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      '• Your file is NOT uploaded',
      '• Your file never leaves your device',
      '• Anyone with the link can check this record',
    ]);
    press('Not now');
    expect(screen.getByRole('button', { name: label })).toBeTruthy();
    expect(commands.publishToNetwork).not.toHaveBeenCalled();
  });

  test('a stored record shows its id and the note, and is announced once', async () => {
    let answer!: (r: PublishResult) => void;
    commands.publishToNetwork.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    render(<PublishBlock entryId={7} />);
    press('Publish to verification network');
    press('Publish record');
    expect(commands.publishToNetwork).toHaveBeenCalledWith(7);
    expect(screen.getByRole('status').textContent).toBe('Publishing…');
    expect(screen.queryByRole('button')).toBeNull();
    expect(heard).toEqual([]);

    answer({ id: 'kn_01H8', url: 'https://verify.example/kn_01H8', stored: true });
    await flush();
    expect(heard).toEqual([7]);
    expect(screen.getByText('Verification ID')).toBeTruthy();
    expect(screen.getByText('kn_01H8').tagName).toBe('CODE');
    expect(screen.getByText('Your verification page will be live with the web launch.')).toBeTruthy();
    expect(screen.queryByText(/https:/)).toBeNull();
  });

  test('a record the service already held says so and is still announced once', async () => {
    commands.publishToNetwork.mockResolvedValue({ id: 'kn_01H8', url: '', stored: false });
    render(<PublishBlock entryId={12} compact />);
    await publish();
    expect(heard).toEqual([12]);
    expect(screen.getByText('This record is already published to the verification network.')).toBeTruthy();
    expect(screen.queryByText('kn_01H8')).toBeNull();
  });

  test('a failure is shown in the block and not announced; back leads to a new consent', async () => {
    commands.publishToNetwork.mockRejectedValue('network error: connection refused');
    render(<PublishBlock entryId={7} />);
    await publish();
    expect(heard).toEqual([]);
    expect(screen.getByRole('alert').textContent).toBe(UNREACHABLE);

    press('← Not now');
    expect(screen.queryByRole('alert')).toBeNull();
    commands.publishToNetwork.mockResolvedValue({ id: 'kn_2', url: '', stored: true });
    press('Publish to verification network');
    expect(screen.getByRole('button', { name: 'Publish record' })).toBeTruthy();
    press('Publish record');
    await flush();
    expect(heard).toEqual([7]);
    expect(screen.getByText('kn_2')).toBeTruthy();
  });

  test('a reply after the block went away is still announced, and draws nothing', async () => {
    let answer!: (r: PublishResult) => void;
    commands.publishToNetwork.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { unmount, container } = render(<PublishBlock entryId={7} />);
    await publish();
    unmount();
    answer({ id: 'kn_3', url: '', stored: true });
    await flush();
    expect(heard).toEqual([7]);
    expect(container.textContent).toBe('');
  });
});
