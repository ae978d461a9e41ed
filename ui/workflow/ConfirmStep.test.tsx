import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { WorkflowState } from '../api/commands';
import { ConfirmStep } from './ConfirmStep';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { workflowState } from './testShell';
import { flushPromises } from '../test/async';

vi.mock('../identity/IdentityModal', () => ({
  IdentityModal: (p: { onComplete: () => void }) => (
    <div role="dialog">
      <button onClick={p.onComplete}>Continue</button>
    </div>
  ),
}));

let shell: FakeShell;
let completed: WorkflowState[];

const flush = () => flushPromises(10);
const button = () => screen.getByRole('button', { name: /^(Confirm|Declare anyway)$/ }) as HTMLButtonElement;
const field = () => document.querySelector('textarea')!;
const type = (text: string) => act(() => fireEvent.change(field(), { target: { value: text } }));
const choose = (title: string) => act(() => fireEvent.click(screen.getByRole('button', { name: title })));
const submit = async () => {
  fireEvent.click(button());
  await flush();
};

function renderStep(over: Partial<WorkflowState> = {}) {
  render(<ConfirmStep wfState={workflowState(over)} onComplete={(s) => completed.push(s)} />);
}

beforeEach(() => {
  completed = [];
  shell = installFakeShell({
    identity_exists: () => true,
    workflow_submit_attestation: () => workflowState({ currentStep: 'disclose' }),
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.__kestrinShell;
});

describe('the reason', () => {
  test('is required for an annotation: only spaces keep the button off, the text is sent trimmed', async () => {
    renderStep();
    choose('This is partially AI');
    const panel = document.querySelector('details.note4') as HTMLDetailsElement;
    expect(panel.open).toBe(true);
    expect(panel.querySelector('summary')?.textContent).toBe("Please note what is AI and what isn't, for your records.");
    // the label says the note is needed; no placeholder repeats it
    expect(field().placeholder).toBe('');
    expect(button().disabled).toBe(true);
    type('   ');
    expect(button().disabled).toBe(true);
    type('  sky replaced  ');
    expect(button().disabled).toBe(false);
    await submit();
    expect(shell.sent('workflow_submit_attestation')).toEqual([{ workflowId: 'wf-1', kind: 'annotate', reason: 'sky replaced' }]);
    expect(completed.map((s) => s.currentStep)).toEqual(['disclose']);
  });

  test('is optional otherwise: an empty reason is sent as null', async () => {
    renderStep();
    const panel = document.querySelector('details.note4') as HTMLDetailsElement;
    expect(panel.open).toBe(false);
    expect(panel.querySelector('summary')?.textContent).toBe('Optional: note why, for your records. Keep it factual.');
    expect(field().placeholder).toBe('Optional');
    expect(button().disabled).toBe(false);
    await submit();
    expect(shell.sent('workflow_submit_attestation')).toEqual([{ workflowId: 'wf-1', kind: 'confirm', reason: null }]);
  });

  test.each([
    ['600 plain characters', 'x'.repeat(600), 500],
    ['an emoji across the limit', 'x'.repeat(499) + '😀', 499],
    ['a short text', 'short', 5],
  ])('%s: the field keeps whole characters up to 500 units and the counter follows', (_, text, kept) => {
    renderStep();
    type(text);
    expect(field().value.length).toBe(kept);
    expect(document.querySelector('.note4-count')?.textContent).toBe(`${kept}/500`);
  });
});

test('with a failed analysis the confirm option is absent and "Declare anyway" sends confirm', async () => {
  renderStep({ analysisFailed: true, analysisVerdict: null });
  expect(screen.getByText('Analysis did not complete')).toBeTruthy();
  const titles = [...document.querySelectorAll('.opt4 b')].map((b) => b.textContent);
  expect(titles).toEqual(['This is actually AI-generated', 'This is actually authentic', 'This is partially AI']);
  expect(document.querySelector('.opt4.on')).toBeNull();
  expect(button().textContent).toBe('Declare anyway');
  await submit();
  expect(shell.sent('workflow_submit_attestation')[0].kind).toBe('confirm');
});

test('the confirm option says what the record will hold; a missing verdict reads as not decided', () => {
  renderStep({ analysisVerdict: null });
  const confirm = screen.getByRole('button', { name: 'This assessment is correct' });
  expect(confirm.getAttribute('aria-describedby')).toBe('opt-confirm-d');
  expect(document.getElementById('opt-confirm-d')?.textContent).toBe('The record says: not decided, confirmed by you');
  expect(document.querySelector('.chip4')?.textContent).toBe('Inconclusive');
});

test('without an identity the modal opens first, then the declaration on screen is submitted', async () => {
  shell.handlers.identity_exists = () => false;
  renderStep();
  choose('This is actually AI-generated');
  type(' made with a generator ');
  await submit();
  expect(screen.getByRole('dialog')).toBeTruthy();
  expect(shell.sent('workflow_submit_attestation')).toEqual([]);
  expect(button().disabled).toBe(true);

  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  await flush();
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(shell.sent('workflow_submit_attestation')).toEqual([
    { workflowId: 'wf-1', kind: 'correctToAi', reason: 'made with a generator' },
  ]);
  expect(completed).toHaveLength(1);
});

test.each([
  ['the identity check', 'identity_exists', 'database error: locked'],
  ['the declaration', 'workflow_submit_attestation', 'internal error: step not yet reached: attest'],
])('an error of %s is shown as received and the button stays off', async (_, cmd, message) => {
  shell.handlers[cmd] = () => {
    throw message;
  };
  renderStep();
  await submit();
  expect(screen.getByRole('alert').textContent).toBe(message);
  expect(button().disabled).toBe(true);
  expect(completed).toEqual([]);
});

test('a second press while the identity check runs sends one declaration', async () => {
  let answer!: (v: boolean) => void;
  shell.handlers.identity_exists = () => new Promise<boolean>((r) => (answer = r));
  renderStep();
  fireEvent.click(button());
  fireEvent.click(button());
  answer(true);
  await flush();
  expect(shell.sent('workflow_submit_attestation')).toHaveLength(1);
  expect(shell.sent('identity_exists')).toHaveLength(1);
});
