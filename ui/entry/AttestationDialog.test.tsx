import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { Attestation, AuditEntry } from '../api/commands';
import { AttestationDialog } from './AttestationDialog';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { flushPromises } from '../test/async';

vi.mock('../identity/IdentityModal', () => ({
  IdentityModal: ({ onComplete }: { onComplete: () => void }) => (
    <div data-testid="identity-modal">
      <button onClick={onComplete}>identity done</button>
    </div>
  ),
}));

const ENTRY = {
  id: 7,
  fileName: 'beach.jpg',
  filePath: 'C:\\photos\\beach.jpg',
  fileType: 'image',
  analysis: { verdict: 'leansai' },
} as unknown as AuditEntry;

const CREATED: Attestation = {
  id: 55,
  linkedEntryId: 7,
  kind: 'annotate',
  reason: 'sky replaced',
  signerPublicKeyHex: 'ab'.repeat(32),
  signatureHex: 'cd'.repeat(64),
  createdAt: 1_800_000_000,
};

let shell: FakeShell;
let onClose: ReturnType<typeof vi.fn>;
let onAttestationCreated: ReturnType<typeof vi.fn>;

const flush = () => flushPromises(10);
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = () => screen.getByRole('textbox') as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const dialogText = () => screen.getByRole('dialog').textContent!;
const save = button.bind(null, 'Sign and save');

function show(entry: AuditEntry = ENTRY) {
  onClose = vi.fn();
  onAttestationCreated = vi.fn();
  render(<AttestationDialog entry={entry} onClose={onClose} onAttestationCreated={onAttestationCreated} />);
}

beforeEach(() => {
  shell = installFakeShell({
    identity_exists: () => true,
    create_attestation: () => CREATED,
    check_has_stamp: () => false,
  });
});
afterEach(() => {
  delete window.__kestrinShell;
});

describe('the form', () => {
  test('starts with the check result and four options, no reason field and no save button', () => {
    show({ ...ENTRY, analysis: null });
    expect(screen.getByRole('dialog').querySelector('.vchip4')?.textContent).toBe('Inconclusive');
    const options = screen.getAllByRole('button', { pressed: false }).map((b) => b.textContent);
    expect(options).toEqual([
      'This assessment is correct',
      'This is actually AI-generated',
      'This is actually authentic',
      'This is partially AI',
    ]);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Sign and save' })).toBeNull();
    expect(dialogText()).toContain('Why does this matter?');
  });

  test.each([
    ['600 characters keep their first 500', 'x'.repeat(600), 'x'.repeat(500)],
    ['a surrogate pair across the limit is not split', 'x'.repeat(499) + '😀' + 'y', 'x'.repeat(499)],
  ])('%s', (_, pasted, kept) => {
    show();
    fireEvent.click(button('This assessment is correct'));
    type(pasted);
    expect(field().value).toBe(kept);
    expect(dialogText()).toContain(`${kept.length}/500`);
  });

  test('an annotation needs more than blanks; switching to it keeps the text and asks for it', () => {
    show();
    fireEvent.click(button('This is actually AI-generated'));
    expect(field().placeholder).toBe('Optional');
    expect(dialogText()).toContain('Optional: note why, for your records. Keep it factual.');
    type('   ');
    expect(save().disabled).toBe(false);

    fireEvent.click(button('This is partially AI'));
    expect(field().value).toBe('   ');
    // the label says the note is needed; no placeholder repeats it
    expect(field().placeholder).toBe('');
    expect(dialogText()).toContain("Please note what is AI and what isn't, for your records.");
    expect(save().disabled).toBe(true);
    type(' sky replaced ');
    expect(save().disabled).toBe(false);
  });

  test.each([
    ['blanks under another kind go out as null', 'correctToAi', 'This is actually AI-generated', '   ', null],
    ['the reason goes out trimmed', 'annotate', 'This is partially AI', ' sky replaced \n', 'sky replaced'],
  ])('%s', async (_, kind, option, reason, sent) => {
    show();
    fireEvent.click(button(option));
    type(reason);
    fireEvent.click(save());
    await flush();
    expect(shell.sent('create_attestation')).toEqual([{ entryId: 7, kind, reason: sent }]);
    expect(onAttestationCreated).toHaveBeenCalledWith(CREATED);
    expect(dialogText()).toContain('Declaration saved and signed');
  });

  test('a click on its own backdrop does nothing', () => {
    show();
    const backdrop = screen.getByRole('dialog').parentElement!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('signing', () => {
  test('without an identity the modal comes first, then the declaration chosen before is saved', async () => {
    shell.handlers.identity_exists = () => false;
    delete shell.handlers.create_attestation;
    show();
    fireEvent.click(button('This is partially AI'));
    type('sky replaced');
    fireEvent.click(save());
    await flush();
    expect(screen.getByTestId('identity-modal')).toBeTruthy();
    expect(save().disabled).toBe(true);
    expect(shell.sent('create_attestation')).toEqual([]);

    fireEvent.click(button('identity done'));
    await flush();
    expect(screen.queryByTestId('identity-modal')).toBeNull();
    expect(dialogText()).toContain('Signing and saving…');
    expect(shell.sent('create_attestation')).toEqual([{ entryId: 7, kind: 'annotate', reason: 'sky replaced' }]);
  });

  test.each([
    ['the identity check fails', { identity_exists: 'database error: locked' }, false],
    ['saving fails', { create_attestation: 'database error: locked' }, false],
    ['the stamp check fails after saving', { check_has_stamp: 'database error: locked' }, true],
  ])('%s: the error as received, and only closing is left', async (_, failing, saved) => {
    for (const [cmd, error] of Object.entries(failing)) {
      shell.handlers[cmd] = () => {
        throw error;
      };
    }
    show();
    fireEvent.click(button('This assessment is correct'));
    fireEvent.click(save());
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('database error: locked');
    expect(screen.queryByRole('button', { name: 'Sign and save' })).toBeNull();
    expect(screen.getAllByRole('button').map((b) => b.getAttribute('aria-label') ?? b.textContent)).toEqual(['Close']);
    expect(onAttestationCreated).toHaveBeenCalledTimes(saved ? 1 : 0);
  });

  test('a failed re-stamp shows its error as received', async () => {
    shell.handlers.check_has_stamp = () => true;
    shell.handlers.certificate_exists = () => true;
    shell.handlers.stamp_audit_entry = () => {
      throw 'invalid file type: webp';
    };
    show();
    fireEvent.click(button('This assessment is correct'));
    fireEvent.click(save());
    await flush();
    fireEvent.click(button('Re-stamp'));
    await flush();
    expect(shell.sent('generate_certificate')).toEqual([]);
    expect(screen.getByRole('alert').textContent).toBe('invalid file type: webp');
    expect(onAttestationCreated).toHaveBeenCalledTimes(1);
  });
});
