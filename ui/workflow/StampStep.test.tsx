import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { EffectiveVerdict, WorkflowState } from '../api/commands';
import { StampStep } from './StampStep';
import { workflowState } from './testShell';

process.env.TZ = 'UTC';

const commands = vi.hoisted(() => ({
  workflowStamp: vi.fn(),
  workflowSkipStamp: vi.fn(),
  getAuditEntries: vi.fn(),
  getPublicKey: vi.fn(),
}));
vi.mock('../api/commands', () => commands);
vi.mock('../emblem', () => ({
  EmblemCanvas: (p: { state: string; size: number }) => <canvas data-state={p.state} data-size={p.size} />,
}));

const SHA = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';
const KEY = 'feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface00112233';

let completed: WorkflowState[];
const flush = () => act(async () => {});
const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const buttons = () => screen.getAllByRole('button').map((b) => b.textContent);

function renderStep(over: Partial<WorkflowState> = {}) {
  const state = workflowState({ currentStep: 'stamp', ...over });
  return render(<StampStep wfState={state} onComplete={(s) => completed.push(s)} />);
}

function summary(): [string, string][] {
  const list = screen.getByTestId('stamp-summary');
  return [...list.querySelectorAll('dt')].map((dt) => [dt.textContent ?? '', dt.nextElementSibling?.textContent ?? '']);
}

beforeEach(() => {
  completed = [];
  for (const f of Object.values(commands)) f.mockReset();
  commands.getAuditEntries.mockResolvedValue([{ id: 7, sha256: SHA, timestamp: '2025-03-04T09:05:00Z' }]);
  commands.getPublicKey.mockResolvedValue(KEY);
});

afterEach(() => vi.restoreAllMocks());

describe('the summary', () => {
  test('shows the declaration, then the facts once they are known', async () => {
    const declared: EffectiveVerdict = { source: 'human', model: 'likelyauthentic', human: 'likelyai', attestationId: 3 };
    renderStep({ effectiveVerdict: declared });
    expect(summary()).toEqual([
      ['Your declaration', 'AI-generated, declared by you'],
      ['Fingerprint', '…'],
      ['Time', '…'],
      ['Your public key', 'Made with your first signature'],
    ]);
    await flush();
    expect(summary()).toEqual([
      ['Your declaration', 'AI-generated, declared by you'],
      ['Fingerprint', 'sha256 0123 4567 … 89ab cdef'],
      ['Time', '4 Mar 2025, 09:05'],
      ['Your public key', 'ed25519 feed face … 0011 2233'],
    ]);
  });

  test.each<[string, EffectiveVerdict | null, string]>([
    ['a declaration without analysis', { source: 'humanOnly', human: 'partialai', attestationId: 1 }, 'partly AI, declared by you'],
    ['an unknown declared verdict', { source: 'humanOnly', human: 'odd' as never, attestationId: 1 }, 'not decided, declared by you'],
    ['the check result alone', { source: 'model', verdict: 'likelyai' }, 'No declaration: the record holds the AI check result only'],
    ['no verdict', null, 'No declaration: the record holds the AI check result only'],
  ])('%s', (_, effectiveVerdict, line) => {
    renderStep({ effectiveVerdict });
    expect(summary()[0][1]).toBe(line);
  });

  test('facts that cannot be loaded stay "…" and the key reads "Made with your first signature"', async () => {
    commands.getAuditEntries.mockRejectedValue('database error: locked');
    commands.getPublicKey.mockRejectedValue('no cryptographic identity found');
    renderStep();
    await flush();
    expect(summary().slice(1).map(([, v]) => v)).toEqual(['…', '…', 'Made with your first signature']);
    expect((screen.getByRole('button', { name: 'Stamp this file' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('stamping', () => {
  test('hands on the returned state even when the stamp failed inside the back end', async () => {
    let answer!: (s: WorkflowState) => void;
    commands.workflowStamp.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    renderStep();
    press('Stamp this file');
    expect(commands.workflowStamp).toHaveBeenCalledWith('wf-1');
    const busy = screen.getByRole('button', { name: 'Stamping…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Skip stamping' }) as HTMLButtonElement).disabled).toBe(true);
    expect(document.querySelector('canvas')?.dataset).toMatchObject({ state: 'lumeting', size: '112' });

    const failedInside = workflowState({
      currentStep: 'publishPrep',
      steps: { ...workflowState().steps, stamp: { state: 'failed', reason: 'stamping failed: unsupported file format: webp' } },
    });
    answer(failedInside);
    await flush();
    expect(completed).toEqual([failedInside]);
  });

  test('a command error shows the panel; Retry returns to idle without calling anything', async () => {
    commands.workflowStamp.mockRejectedValue('io error: disk full');
    renderStep();
    press('Stamp this file');
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Stamping failed. A file could not be read or written. (disk full)');
    expect(buttons()).toEqual(['What is stamping?', 'Retry', 'Skip stamping']);
    expect(document.querySelector('canvas')).toBeNull();

    press('Retry');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(buttons()).toEqual(['What is stamping?', 'Stamp this file', 'Skip stamping']);
    expect(commands.workflowStamp).toHaveBeenCalledTimes(1);
    expect(commands.workflowSkipStamp).not.toHaveBeenCalled();
    expect(completed).toEqual([]);
  });

  test('a reply that arrives after the screen went away is dropped', async () => {
    let answer!: (s: WorkflowState) => void;
    commands.workflowStamp.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { unmount } = renderStep();
    press('Stamp this file');
    unmount();
    answer(workflowState({ currentStep: 'publishPrep' }));
    await flush();
    expect(completed).toEqual([]);
  });
});

describe('skipping', () => {
  test('hands on the skipped state', async () => {
    const skipped = workflowState({ currentStep: 'publishPrep' });
    commands.workflowSkipStamp.mockResolvedValue(skipped);
    renderStep();
    press('Skip stamping');
    await flush();
    expect(commands.workflowSkipStamp).toHaveBeenCalledWith('wf-1');
    expect(completed).toEqual([skipped]);
  });

  test('a failed skip from idle is shown in the error panel, with Retry and Skip', async () => {
    commands.workflowSkipStamp.mockRejectedValue('internal error: workflow not found: wf-1');
    renderStep();
    press('Skip stamping');
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(
      'Stamping failed. An internal error occurred. (workflow not found: wf-1)',
    );
    expect(within(document.querySelector('.stamp4-btns') as HTMLElement).getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Retry',
      'Skip stamping',
    ]);
  });

  test('a failed skip from the error panel replaces the text shown there', async () => {
    commands.workflowStamp.mockRejectedValue('io error: disk full');
    commands.workflowSkipStamp.mockRejectedValue('internal error: step not yet reached: stamp');
    renderStep();
    press('Stamp this file');
    await flush();
    press('Skip stamping');
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(
      'Stamping failed. An internal error occurred. (step not yet reached: stamp)',
    );
    expect(completed).toEqual([]);
  });

  test('a second press while a skip is out sends nothing more', async () => {
    let answer!: (s: WorkflowState) => void;
    commands.workflowSkipStamp.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    renderStep();
    press('Skip stamping');
    press('Skip stamping');
    press('Stamp this file');
    expect(commands.workflowSkipStamp).toHaveBeenCalledTimes(1);
    expect(commands.workflowStamp).not.toHaveBeenCalled();
    answer(workflowState({ currentStep: 'publishPrep' }));
    await flush();
    expect(completed).toHaveLength(1);
  });
});

test('What is stamping? opens its explanation', () => {
  renderStep();
  expect(screen.queryByText(/Stamping saves a copy/)).toBeNull();
  press('What is stamping?');
  expect(screen.getByText(/Stamping saves a copy/)).toBeTruthy();
});
