import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { RecoveryPhraseGrid } from './RecoveryPhraseGrid';
import { removeClipboard, setClipboard } from '../test/clipboard';

const WORDS = 'orbit velvet canyon maple thunder glide pepper hollow amber quiet saddle lumen'.split(' ');

let writeText: ReturnType<typeof vi.fn>;

const button = () => screen.getByRole('button');
const label = () => button().textContent;
const hasCheck = () => button().querySelector('path[d="M20 6 9 17l-5-5"]') !== null;
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  writeText = vi.fn().mockResolvedValue(undefined);
  setClipboard(writeText);
});

afterEach(() => {
  vi.useRealTimers();
  removeClipboard();
});

test('twelve words in reading order, four to a row, numbered 1 to 12 above each word', () => {
  render(<RecoveryPhraseGrid words={WORDS} />);
  const grid = screen.getByRole('list');
  expect(grid.className).toContain('grid-cols-4');
  const cells = screen.getAllByRole('listitem');
  expect(cells.map((c) => [...c.children].map((s) => s.textContent))).toEqual(WORDS.map((w, i) => [String(i + 1), w]));
});

describe('Copy all words', () => {
  test('copies the words with single spaces, then shows Copied with a check for 2,000 ms', async () => {
    render(<RecoveryPhraseGrid words={WORDS} />);
    expect(label()).toBe('Copy all words');
    expect(hasCheck()).toBe(false);

    fireEvent.click(button());
    await wait(0);
    expect(writeText).toHaveBeenCalledWith(WORDS.join(' '));
    expect(writeText.mock.calls[0][0]).not.toMatch(/\d|\n/);
    expect(label()).toBe('Copied');
    expect(hasCheck()).toBe(true);

    await wait(1_999);
    expect(label()).toBe('Copied');
    await wait(1);
    expect(label()).toBe('Copy all words');
    expect(hasCheck()).toBe(false);
  });

  test('a second copy starts the 2,000 ms again', async () => {
    render(<RecoveryPhraseGrid words={WORDS} />);
    fireEvent.click(button());
    await wait(1_500);
    fireEvent.click(button());
    await wait(1_500);
    expect(label()).toBe('Copied');
    await wait(500);
    expect(label()).toBe('Copy all words');
  });

  test.each([
    ['a rejected write', () => writeText.mockRejectedValue(new Error('denied'))],
    ['a write that throws', () => writeText.mockImplementation(() => { throw new Error('denied'); })],
    ['no clipboard at all', removeClipboard],
  ])('%s changes nothing', async (_, breakClipboard) => {
    breakClipboard();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<RecoveryPhraseGrid words={WORDS} />);
    fireEvent.click(button());
    await wait(2_500);
    expect(label()).toBe('Copy all words');
    expect(hasCheck()).toBe(false);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  test('a write that succeeds after the grid is gone leaves no timer behind', async () => {
    let finish!: () => void;
    writeText.mockReturnValue(new Promise<void>((r) => (finish = r)));
    const view = render(<RecoveryPhraseGrid words={WORDS} />);
    fireEvent.click(button());
    view.unmount();
    await act(async () => finish());
    expect(vi.getTimerCount()).toBe(0);
  });
});
