import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import type { GeneratedIdentity } from '../api/commands';
import { useIdentityGate, type IdentityGate } from './identityGate';
import { deferred, flushPromises } from '../test/async';

const api = vi.hoisted(() => ({
  identityExists: vi.fn<() => Promise<boolean>>(),
  generateIdentity: vi.fn<() => Promise<GeneratedIdentity>>(),
}));
vi.mock('../api/commands', () => api);

const IDENTITY: GeneratedIdentity = {
  mnemonic: 'orbit velvet canyon maple thunder glide pepper hollow amber quiet saddle lumen',
  publicKeyHex: 'ab'.repeat(32),
};

const flush = () => flushPromises(5);

// A caller: each press runs one signed action with the text that was on screen at the press.
let gate: IdentityGate;
let outcomes: string[];

function Caller({ text }: { text: string }) {
  gate = useIdentityGate();
  const sign = async () => {
    try {
      if (await gate.ensure()) outcomes.push(`signed ${text}`);
      else outcomes.push('dropped');
    } catch (e) {
      outcomes.push(`failed ${(e as Error).message}`);
    }
  };
  return (
    <div>
      <button onClick={sign}>Sign</button>
      {gate.modal}
    </div>
  );
}

async function passModal() {
  fireEvent.click(screen.getByRole('button', { name: 'Generate identity' }));
  await flush();
  fireEvent.click(screen.getByRole('checkbox'));
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  await flush();
}

beforeEach(() => {
  outcomes = [];
  api.identityExists.mockReset();
  api.generateIdentity.mockReset().mockResolvedValue(IDENTITY);
});

describe('the identity gate', () => {
  test('with an identity the action goes straight on, without the modal', async () => {
    api.identityExists.mockResolvedValue(true);
    render(<Caller text="a" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    await flush();
    expect(outcomes).toEqual(['signed a']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('without one the modal comes first, once; the action then runs with the values from before it', async () => {
    let exists = false;
    api.identityExists.mockImplementation(async () => exists);
    api.generateIdentity.mockImplementation(async () => {
      exists = true;
      return IDENTITY;
    });
    const view = render(<Caller text="before" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    await flush();
    expect(gate.shown).toBe(true);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(outcomes).toEqual([]);

    view.rerender(<Caller text="after" />);
    await passModal();
    expect(outcomes).toEqual(['signed before']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(gate.shown).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    await flush();
    expect(outcomes).toEqual(['signed before', 'signed after']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(api.generateIdentity).toHaveBeenCalledTimes(1);
  });

  test('a failed identity check is handed to the caller, and no modal is shown', async () => {
    api.identityExists.mockRejectedValue(new Error('internal error: db'));
    render(<Caller text="a" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    await flush();
    expect(outcomes).toEqual(['failed internal error: db']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test.each([
    ['reset while the check runs', false],
    ['reset while the modal is shown', true],
  ])('%s drops the action, and a late answer shows nothing', async (_, answerFirst) => {
    const answer = deferred<boolean>();
    api.identityExists.mockReturnValue(answer.promise);
    render(<Caller text="a" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    if (answerFirst) {
      await act(async () => answer.resolve(false));
      expect(screen.getByRole('dialog')).toBeTruthy();
    }
    act(() => gate.reset());
    await act(async () => answer.resolve(false));
    await flush();
    expect(outcomes).toEqual(['dropped']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('a caller that goes away drops its waiting action', async () => {
    const answer = deferred<boolean>();
    api.identityExists.mockReturnValue(answer.promise);
    const view = render(<Caller text="a" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    view.unmount();
    await act(async () => answer.resolve(true));
    expect(outcomes).toEqual(['dropped']);
  });

  test('a newer check replaces an older one: only the newer action runs', async () => {
    const first = deferred<boolean>();
    api.identityExists.mockReturnValueOnce(first.promise).mockResolvedValueOnce(true);
    render(<Caller text="a" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    await flush();
    await act(async () => first.resolve(true));
    expect(outcomes).toEqual(['dropped', 'signed a']);
  });
});
