import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { GeneratedIdentity } from '../api/commands';
import { IdentityModal, shortKey } from './IdentityModal';
import { deferred, flushPromises } from '../test/async';
import { removeClipboard, setClipboard } from '../test/clipboard';

const api = vi.hoisted(() => ({ generateIdentity: vi.fn<() => Promise<GeneratedIdentity>>() }));
vi.mock('../api/commands', () => ({ generateIdentity: api.generateIdentity }));

const WORDS = 'orbit velvet canyon maple thunder glide pepper hollow amber quiet saddle lumen'.split(' ');
const IDENTITY: GeneratedIdentity = {
  mnemonic: WORDS.join(' '),
  publicKeyHex: '0123456789abcdef' + 'f'.repeat(32) + 'fedcba9876543210',
};

const flush = () => flushPromises(5);
const dialog = () => screen.getByRole('dialog');
const buttons = () => within(dialog()).queryAllByRole('button').map((b) => b.textContent);
const continueButton = () => screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement;
const checkbox = () => screen.getByRole('checkbox', { name: /I have written down/ }) as HTMLInputElement;

// Everything a logged value could show.
function dump(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return `${value.message} ${value.stack ?? ''}`;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

let onComplete: ReturnType<typeof vi.fn>;

function show() {
  onComplete = vi.fn();
  return render(<IdentityModal onComplete={onComplete} />);
}

async function reachPhrase() {
  api.generateIdentity.mockResolvedValueOnce(IDENTITY);
  show();
  fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
  await flush();
}

beforeEach(() => api.generateIdentity.mockReset());
afterEach(() => vi.restoreAllMocks());

describe('the stages', () => {
  test('intro, then generating without a button, then the phrase', async () => {
    const reply = deferred<GeneratedIdentity>();
    api.generateIdentity.mockReturnValueOnce(reply.promise);
    show();

    expect(dialog().getAttribute('aria-modal')).toBe('true');
    expect(within(dialog()).getByRole('heading', { name: 'Create your cryptographic identity' })).toBeTruthy();
    expect(dialog().textContent).toContain('The secret key lives only on this device');
    expect(buttons()).toEqual(['Generate identity']);

    fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
    expect(dialog().textContent).toContain('Generating keypair…');
    expect(buttons()).toEqual([]);
    expect(api.generateIdentity).toHaveBeenCalledTimes(1);

    await act(async () => reply.resolve(IDENTITY));
    const text = dialog().textContent!;
    expect(text).toContain('The 12-word recovery phrase below is the only way to recover your key');
    expect(within(dialog()).getByRole('heading', { name: 'Your recovery phrase' })).toBeTruthy();
    expect(within(dialog()).getByRole('heading', { name: 'Your public key' })).toBeTruthy();
    expect(within(dialog()).getAllByRole('listitem')).toHaveLength(12);
    expect(checkbox().checked).toBe(false);
    expect(buttons()).toEqual(['Copy all words', 'Continue']);
    expect(onComplete).not.toHaveBeenCalled();
  });

  test.each([
    ['a prefixed failure is mapped', 'database error: locked', 'Your records on this device reported a problem. (locked)'],
    ['any other failure is shown as it is', 'identity already exists', 'identity already exists'],
  ])('%s, shown on the intro in the danger colour; trying again clears it and works', async (_, message, shown) => {
    api.generateIdentity.mockRejectedValueOnce(new Error(message)).mockResolvedValueOnce(IDENTITY);
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
    await flush();

    const alert = within(dialog()).getByRole('alert');
    expect(alert.textContent).toBe(shown);
    expect(alert.className).toContain('text-accent-danger');
    expect(dialog().textContent).toContain('Kestrin uses a cryptographic key');

    fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
    expect(within(dialog()).queryByRole('alert')).toBeNull();
    expect(dialog().textContent).toContain('Generating keypair…');
    await flush();
    expect(api.generateIdentity).toHaveBeenCalledTimes(2);
    expect(within(dialog()).getAllByRole('listitem')).toHaveLength(12);
  });

  test('Continue is enabled only while the box is ticked, and only then completes', async () => {
    await reachPhrase();
    expect(continueButton().disabled).toBe(true);
    fireEvent.click(continueButton());
    expect(onComplete).not.toHaveBeenCalled();

    fireEvent.click(checkbox());
    expect(continueButton().disabled).toBe(false);
    fireEvent.click(checkbox());
    expect(continueButton().disabled).toBe(true);

    fireEvent.click(checkbox());
    fireEvent.click(continueButton());
    expect(onComplete).toHaveBeenCalledTimes(1);
  });
});

describe('no way out but Continue', () => {
  test('Escape does nothing and never reaches the window or a dialog beneath; other keys pass', async () => {
    await reachPhrase();
    const onWindow = vi.fn();
    window.addEventListener('keydown', onWindow);
    try {
      for (const target of [dialog(), checkbox(), document.body]) fireEvent.keyDown(target, { key: 'Escape' });
      expect(onWindow).not.toHaveBeenCalled();
      expect(dialog().textContent).toContain('Your recovery phrase');
      expect(onComplete).not.toHaveBeenCalled();

      fireEvent.keyDown(document.body, { key: 'Enter' });
      expect(onWindow).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', onWindow);
    }
  });

  test('Escape reaches the window again once the modal is gone', () => {
    const view = show();
    const onWindow = vi.fn();
    window.addEventListener('keydown', onWindow);
    try {
      view.unmount();
      fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(onWindow).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', onWindow);
    }
  });

  test('a click on the backdrop changes nothing and is not seen as a click outside a dialog beneath', async () => {
    api.generateIdentity.mockResolvedValueOnce(IDENTITY);
    onComplete = vi.fn();
    const beneath = vi.fn();
    const onDocument = vi.fn();
    document.addEventListener('mousedown', onDocument);
    document.addEventListener('click', onDocument);
    try {
      render(
        <div onClick={beneath} onMouseDown={beneath}>
          <IdentityModal onComplete={onComplete} />
        </div>,
      );
      fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
      await flush();
      const backdrop = dialog().parentElement!;
      fireEvent.mouseDown(backdrop);
      fireEvent.click(backdrop);
      expect(beneath).not.toHaveBeenCalled();
      expect(onDocument).not.toHaveBeenCalled();
      expect(dialog().textContent).toContain('Your recovery phrase');
      expect(onComplete).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener('mousedown', onDocument);
      document.removeEventListener('click', onDocument);
    }
  });

  test('a full-window overlay above the entry dialog, the dialog at most 28rem by 90% with a scrolling body', () => {
    show();
    const overlay = dialog().parentElement!;
    expect(overlay.parentElement).toBe(document.body);
    expect(overlay.className).toMatch(/\bfixed\b.*\binset-0\b.*\bz-\[60\]/);
    expect(dialog().className).toContain('max-w-[28rem]');
    expect(dialog().className).toContain('max-h-[90vh]');
    expect(dialog().querySelector('.overflow-y-auto')).not.toBeNull();
    expect(document.activeElement).toBe(dialog());
  });
});

describe('the public key', () => {
  test.each([
    ['64 hex digits become 16, an ellipsis and 16', IDENTITY.publicKeyHex, '0123456789abcdef…fedcba9876543210'],
    ['a key with nothing to hide is shown whole', 'abc', 'abc'],
  ])('%s', (_, hex, shown) => {
    expect(shortKey(hex)).toBe(shown);
  });

  test('is shown shortened (33 characters) in a monospaced box that breaks anywhere', async () => {
    await reachPhrase();
    const box = dialog().querySelector('code')!;
    expect(box.textContent).toBe('0123456789abcdef…fedcba9876543210');
    expect(box.textContent).toHaveLength(33);
    expect(box.className).toContain('font-mono');
    expect(box.className).toContain('break-all');
  });
});

test('the phrase and the key never reach the console, web storage or the address during a full run', async () => {
  const spies = [
    ...(['log', 'error', 'warn', 'info', 'debug'] as const).map((m) => vi.spyOn(console, m).mockImplementation(() => {})),
    vi.spyOn(Storage.prototype, 'setItem'),
  ];
  const writeText = vi.fn().mockResolvedValue(undefined);
  setClipboard(writeText);
  const address = window.location.href;
  try {
    api.generateIdentity.mockRejectedValueOnce(new Error('internal error: key store busy')).mockResolvedValueOnce(IDENTITY);
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Copy all words' }));
    await flush();
    fireEvent.click(checkbox());
    fireEvent.click(continueButton());
    expect(onComplete).toHaveBeenCalledTimes(1);
    expect(writeText).toHaveBeenCalledWith(IDENTITY.mnemonic);

    const written = spies.flatMap((s) => s.mock.calls).map((args) => args.map(dump).join(' '));
    for (const text of written) {
      for (const secret of [...WORDS, IDENTITY.publicKeyHex]) expect(text).not.toContain(secret);
    }
    expect(window.location.href).toBe(address);
    expect(localStorage.length).toBe(0);
    expect(sessionStorage.length).toBe(0);
  } finally {
    removeClipboard();
  }
});
