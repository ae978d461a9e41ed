import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import type { WorkflowState } from '../api/commands';
import { HelpOpenerContext } from '../shell/helpOpener';
import { AnalyzeStep } from './AnalyzeStep';
import { workflowState } from './testShell';

vi.mock('../setup/SetupPanel', () => ({
  SetupPanel: (p: { variant?: string }) => <div data-testid="setup-panel" data-variant={p.variant} />,
}));
vi.mock('../emblem', () => ({
  EmblemCanvas: (p: { state: string; size: number }) => <canvas data-state={p.state} data-size={p.size} />,
}));

function renderStep(props: { wfState?: WorkflowState | null; isLoading?: boolean; startFailed?: boolean }, openHelp = vi.fn()) {
  const onNext = vi.fn();
  const onAttestAnyway = vi.fn();
  render(
    <HelpOpenerContext.Provider value={openHelp}>
      <AnalyzeStep
        isLoading={props.isLoading ?? false}
        wfState={props.wfState ?? null}
        filePath={'C:\\media\\clip.mp4'}
        startFailed={props.startFailed ?? false}
        onAttestAnyway={onAttestAnyway}
        onNext={onNext}
      />
    </HelpOpenerContext.Provider>,
  );
  return { onNext, onAttestAnyway, openHelp };
}

const lit = () => [...document.querySelectorAll('.scale4 i')].map((i) => (i.classList.contains('on') ? 1 : 0));

describe('the result', () => {
  test.each([
    ['leansai', 'Leans AI', [0, 0, 0, 1, 0]],
    ['likelyauthentic', 'Likely authentic', [1, 0, 0, 0, 0]],
    ['partialai', 'Partially AI', []],
  ] as const)('%s shows %s with its gauge', (verdict, label, bars) => {
    renderStep({ wfState: workflowState({ analysisVerdict: verdict }) });
    expect(document.querySelector('.analyze4')?.getAttribute('data-verdict')).toBe(verdict);
    expect(document.querySelector('.verdict4')?.textContent).toBe(label);
    expect(lit()).toEqual(bars);
    expect(document.querySelector('.scl4') !== null).toBe(bars.length > 0);
  });

  test('a missing verdict shows no label and no gauge; Next and the reliability link call out', () => {
    const { onNext, openHelp } = renderStep({ wfState: workflowState({ analysisVerdict: null, analysisModel: null }) });
    expect(document.querySelector('.analyze4')?.getAttribute('data-verdict')).toBe('none');
    expect(document.querySelector('.verdict4')).toBeNull();
    expect(document.querySelector('.scale4')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'How reliable is this check?' }));
    expect(openHelp).toHaveBeenCalledWith('how-reliable-is-the-ai-check');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(onNext).toHaveBeenCalledTimes(1);
  });
});

describe('a failed analysis', () => {
  const failed = (reason: string) =>
    workflowState({
      analysisFailed: true,
      analysisVerdict: null,
      steps: { ...workflowState().steps, analyze: { state: 'failed', reason } },
    });

  test('for a missing model explains the set-up and shows the inline setup panel', () => {
    const { onAttestAnyway } = renderStep({ wfState: failed('analysis failed: model not found: C:\\m\\a.onnx') });
    expect(screen.getByText(/isn't set up on this device yet/)).toBeTruthy();
    expect(screen.getByTestId('setup-panel').dataset.variant).toBe('inline');
    fireEvent.click(screen.getByRole('button', { name: 'Declare anyway' }));
    expect(onAttestAnyway).toHaveBeenCalledTimes(1);
  });

  test('for a missing ffprobe alone gives the general text without the panel', () => {
    renderStep({ wfState: failed('analysis failed: ffprobe not found') });
    expect(screen.getByText("The AI check didn't complete. You can still make your declaration.")).toBeTruthy();
    expect(screen.queryByTestId('setup-panel')).toBeNull();
  });
});

test('while loading it shows the animated emblem and the file name', () => {
  renderStep({ isLoading: true });
  const canvas = document.querySelector('canvas')!;
  expect([canvas.dataset.state, canvas.dataset.size]).toEqual(['lumeting', '132']);
  expect(screen.getByText('Analyzing…')).toBeTruthy();
  expect(screen.getByText('clip.mp4')).toBeTruthy();
});
