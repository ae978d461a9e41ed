import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import type { ClaimResult } from '../api/commands';
import { HandleClaimDialog } from './HandleClaimDialog';
import { deferred } from '../test/async';

const api = vi.hoisted(() => ({
  claimHandle: vi.fn<(handle: string) => Promise<ClaimResult>>(),
  openUrl: vi.fn<(url: string) => Promise<void>>(),
}));

vi.mock('../api/commands', () => ({ claimHandle: api.claimHandle }));
vi.mock('../api/shell', () => ({ openUrl: api.openUrl }));

const claimed = (handle: string, url: string): ClaimResult => ({ handle, url, claimed_at: '2025-03-01T10:00:00Z' });

function open() {
  const onClose = vi.fn();
  const onClaimed = vi.fn();
  const view = render(<HandleClaimDialog onClose={onClose} onClaimed={onClaimed} />);
  const field = screen.getByLabelText('Choose a handle') as HTMLInputElement;
  const claimButton = () => screen.getByRole('button', { name: /Claim this handle|Claiming…/ }) as HTMLButtonElement;
  const hint = () => field.parentElement!.nextElementSibling;
  return { ...view, onClose, onClaimed, field, claimButton, hint, user: userEvent.setup() };
}

beforeEach(() => {
  api.claimHandle.mockReset();
  api.openUrl.mockReset().mockResolvedValue();
});

describe('typing', () => {
  test('filters the text and shows the hint of the first failing rule', async () => {
    const d = open();
    expect(d.hint()?.tagName).not.toBe('P');
    expect(d.claimButton().disabled).toBe(true);

    await d.user.type(d.field, 'My_Handle!');
    expect(d.field.value).toBe('myhandle');
    expect(d.hint()?.textContent).toBe('Looks good');
    expect(d.hint()?.className).toContain('text-accent-success');
    expect(d.claimButton().disabled).toBe(false);

    const cases: [string, string, string][] = [
      ['Ab', 'ab', 'At least 3 characters'],
      ['1abc', '1abc', 'Must start with a lowercase letter'],
      ['ab--c', 'ab--c', 'No consecutive hyphens'],
      ['abc-', 'abc-', 'Looks good'],
    ];
    for (const [typed, kept, text] of cases) {
      await d.user.clear(d.field);
      await d.user.type(d.field, typed);
      expect(d.field.value).toBe(kept);
      expect(d.hint()?.textContent).toBe(text);
      expect(d.hint()?.className).toContain(text === 'Looks good' ? 'text-accent-success' : 'text-accent-warm');
      expect(d.claimButton().disabled).toBe(text !== 'Looks good');
    }
  });

  test('takes 30 characters and no 31st; the 30 can be claimed', async () => {
    api.claimHandle.mockResolvedValue(claimed('a'.repeat(30), 'https://net.example.test/@a'));
    const d = open();
    await d.user.type(d.field, 'a'.repeat(31));
    expect(d.field.value).toBe('a'.repeat(30));
    await d.user.click(d.claimButton());
    expect(api.claimHandle).toHaveBeenCalledWith('a'.repeat(30));
  });

  test('the "@" is drawn beside the field, not in it', async () => {
    const d = open();
    await d.user.type(d.field, 'abc');
    expect(d.field.value).toBe('abc');
    expect(d.field.previousElementSibling?.textContent).toBe('@');
    expect(d.field.previousElementSibling?.getAttribute('aria-hidden')).toBe('true');
  });
});

describe('claiming', () => {
  test('a refusal shows its text and blocks the button until the text is edited', async () => {
    api.claimHandle.mockRejectedValue('network error: handle:taken');
    const d = open();
    await d.user.type(d.field, 'taken-name');
    await d.user.click(d.claimButton());
    expect(screen.getByRole('alert').textContent).toBe('This handle is already claimed by a different key.');
    expect(d.claimButton().disabled).toBe(true);
    expect(d.field.value).toBe('taken-name');

    // an edit back to the same text counts
    await d.user.type(d.field, 'x');
    await d.user.type(d.field, '{Backspace}');
    expect(d.field.value).toBe('taken-name');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(d.claimButton().disabled).toBe(false);
  });

  test('while claiming: the field and Dismiss are disabled, the button reads "Claiming…"', async () => {
    const reply = deferred<ClaimResult>();
    api.claimHandle.mockReturnValue(reply.promise);
    const d = open();
    await d.user.type(d.field, 'abc');
    await d.user.click(d.claimButton());
    expect(d.claimButton().textContent).toBe('Claiming…');
    expect(d.claimButton().disabled).toBe(true);
    expect(d.field.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Dismiss' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => reply.reject('network error: Network returned 500: x'));
    expect(screen.getByRole('alert').textContent).toBe(
      'Could not reach the verification network. Check your connection and try again.',
    );
    expect(d.field.disabled).toBe(false);
  });

  test('success with an https profile address: shown, opened, reported once', async () => {
    api.claimHandle.mockResolvedValue(claimed('my-name', 'https://net.example.test/@my-name'));
    const d = open();
    await d.user.type(d.field, 'my-name');
    await d.user.click(d.claimButton());
    expect(screen.getByText('Handle claimed')).toBeTruthy();
    expect(screen.getByText('https://net.example.test/@my-name')).toBeTruthy();
    expect(d.onClaimed).toHaveBeenCalledTimes(1);
    expect(d.onClaimed).toHaveBeenCalledWith('my-name', 'https://net.example.test/@my-name');
    await d.user.click(screen.getByRole('button', { name: 'Open profile' }));
    expect(api.openUrl).toHaveBeenCalledWith('https://net.example.test/@my-name');
    await d.user.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  test.each(['http://net.example.test/@my-name', 'javascript:alert(1)', ''])(
    'success with the address %j: no link is offered',
    async (url) => {
      api.claimHandle.mockResolvedValue(claimed('my-name', url));
      const d = open();
      await d.user.type(d.field, 'my-name');
      await d.user.click(d.claimButton());
      expect(screen.getByText('Handle claimed')).toBeTruthy();
      expect(screen.queryByRole('button', { name: 'Open profile' })).toBeNull();
      expect(screen.queryByText('Your profile:')).toBeNull();
      expect(d.onClaimed).toHaveBeenCalledWith('my-name', '');
      expect(api.openUrl).not.toHaveBeenCalled();
    },
  );

  test('closing with the X while claiming closes at once; a later success still reaches the host', async () => {
    const reply = deferred<ClaimResult>();
    api.claimHandle.mockReturnValue(reply.promise);
    const d = open();
    await d.user.type(d.field, 'abc');
    await d.user.click(d.claimButton());
    await d.user.click(screen.getByRole('button', { name: 'Close' }));
    expect(d.onClose).toHaveBeenCalledTimes(1);
    d.unmount();
    await act(async () => reply.resolve(claimed('abc', 'https://net.example.test/@abc')));
    expect(d.onClaimed).toHaveBeenCalledWith('abc', 'https://net.example.test/@abc');
  });
});

describe('layout', () => {
  test('a modal dialog at level 60; a click on the backdrop closes it, a click inside does not', () => {
    const d = open();
    const dialog = screen.getByRole('dialog', { name: 'Claim a public handle' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.parentElement?.className).toContain('z-[60]');
    fireEvent.click(dialog);
    fireEvent.click(d.field);
    expect(d.onClose).not.toHaveBeenCalled();
    fireEvent.click(dialog.parentElement!);
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });
});
