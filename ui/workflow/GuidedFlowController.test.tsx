import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { WorkflowState, WorkflowStep } from '../api/commands';
import { DropHero } from './DropHero';
import { ADVANCE_MS, GuidedFlowController } from './GuidedFlowController';
import type { LaterStepProps } from './LaterSteps';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { workflowState } from './testShell';
import { advance, flushPromises } from '../test/async';

vi.mock('../setup/SetupPanel', () => ({
  SetupPanel: (p: { variant?: string }) => <div data-testid="setup-panel" data-variant={p.variant} />,
}));
vi.mock('../identity/IdentityModal', () => ({
  IdentityModal: (p: { onComplete: () => void }) => <button onClick={p.onComplete}>identity done</button>,
}));
vi.mock('../emblem', () => ({
  EmblemImage: (p: { className?: string }) => <img alt="" className={p.className} />,
  EmblemCanvas: (p: { state: string; size: number }) => <canvas data-state={p.state} data-size={p.size} />,
}));

// The later screens plug in through state and onState; this stand-in finishes its step at a press.
const nextStep: Partial<Record<WorkflowStep, WorkflowStep>> = { disclose: 'stamp', stamp: 'publishPrep' };
const later = vi.hoisted(() => ({ onState: null as null | ((s: WorkflowState) => void) }));
vi.mock('./LaterSteps', () => ({
  LaterSteps: (p: LaterStepProps) => (
    <div ref={() => void (later.onState = p.onState)}>
      <h2>later:{p.step}</h2>
      <span data-testid="queue">{p.queueRemaining}</span>
      {nextStep[p.step] && (
        <button onClick={() => p.onState({ ...p.state, currentStep: nextStep[p.step]! })}>finish step</button>
      )}
      {p.onNextInQueue && <button onClick={p.onNextInQueue}>next queued</button>}
    </div>
  ),
}));

let shell: FakeShell;

const flush = () => flushPromises(20);
const click = async (name: string | RegExp) => {
  fireEvent.click(screen.getByRole('button', { name }));
  await flush();
};
const drop = async (...paths: string[]) => {
  act(() => shell.emit('drag:drop', { paths, position: { x: 1, y: 1 } }));
  await flush();
};
const heading = () => document.querySelector('h1, h2')?.textContent;
const started = () => shell.sent('workflow_start').map((a) => a.filePath);

// Answers the oldest outstanding workflow_start.
async function answerStart(over: Partial<WorkflowState> = {}) {
  const p = shell.take('workflow_start');
  p.resolve(workflowState({ filePath: String(p.args.filePath), ...over }));
  await flush();
}

// From the analysis result through the declaration and the two later steps to the ready step.
async function walkToReady() {
  await click('Next');
  await click('Confirm');
  await click('finish step');
  await click('finish step');
}

beforeEach(() => {
  vi.useFakeTimers();
  shell = installFakeShell({
    identity_exists: () => true,
    file_preview: () => ({ sizeBytes: 2048, width: 10, height: 20, thumbnail: null }),
    workflow_submit_attestation: () => workflowState({ currentStep: 'disclose' }),
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__kestrinShell;
});

async function renderFlow() {
  render(<GuidedFlowController />);
  await flush();
}

describe('starting and going back', () => {
  test('Back while analysing shows the drop area, and the late answer and error are dropped', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderFlow();
    await drop('C:\\a.jpg');
    expect(screen.getByText('Analyzing…')).toBeTruthy();
    await click('Back');
    expect(document.querySelector('.drop4')).not.toBeNull();

    await answerStart();
    expect(document.querySelector('.drop4')).not.toBeNull();
    expect(shell.sent('file_preview')).toEqual([]);

    // A second file is under way when the first one's late failure arrives.
    await drop('C:\\b.jpg');
    await click('Back');
    await drop('C:\\c.jpg');
    shell.take('workflow_start').reject('internal error: late');
    await flush();
    expect(screen.getByText('Analyzing…')).toBeTruthy();
    expect(log).not.toHaveBeenCalled();
    await answerStart();
    expect(document.querySelector('.verdict4')?.textContent).toBe('Likely authentic');
    expect(document.querySelector('.file4 .fn')?.textContent).toBe('c.jpg');
  });

  test('a file that cannot be started shows the failure, logs it, and a new drop starts over', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderFlow();
    await drop('C:\\notes\\readme.txt');
    shell.take('workflow_start').reject('invalid file type: txt');
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(
      "This file couldn't be opened. Please choose a different one.readme.txt",
    );
    expect(log).toHaveBeenCalledWith('workflow_start failed:', 'invalid file type: txt');
    await drop('C:\\b.png');
    expect(started()).toEqual(['C:\\notes\\readme.txt', 'C:\\b.png']);
    expect(screen.getByText('Analyzing…')).toBeTruthy();
  });
});

describe('the move from the result to the declaration', () => {
  test('happens by itself after 1,200 ms', async () => {
    await renderFlow();
    await drop('C:\\a.jpg');
    await answerStart();
    await advance(ADVANCE_MS - 1);
    expect(document.querySelector('.verdict4')?.textContent).toBe('Likely authentic');
    await advance(1);
    expect(heading()).toBe('Is this correct?');
  });

  test('Next at 500 ms moves once: the timer does not move the flow again later', async () => {
    await renderFlow();
    await drop('C:\\a.jpg');
    await answerStart();
    await advance(500);
    await click('Next');
    expect(heading()).toBe('Is this correct?');
    await click('Confirm');
    expect(heading()).toBe('later:disclose');
    await advance(ADVANCE_MS);
    expect(heading()).toBe('later:disclose');
    expect(vi.getTimerCount()).toBe(0);
  });

  test('never happens after a failed analysis', async () => {
    await renderFlow();
    await drop('C:\\a.jpg');
    await answerStart({
      analysisFailed: true,
      analysisVerdict: null,
      steps: { ...workflowState().steps, analyze: { state: 'failed', reason: 'analysis failed: bad data' } },
    });
    await advance(10 * ADVANCE_MS);
    expect(screen.getByText("The AI check didn't complete. You can still make your declaration.")).toBeTruthy();
    await click('Declare anyway');
    expect(heading()).toBe('Is this correct?');
  });
});

describe('drops while a file is in the flow', () => {
  test('are ignored while starting, on the stamp step and on the ready step', async () => {
    await renderFlow();
    await drop('C:\\a.jpg');
    await drop('C:\\ignored-1.jpg');
    expect(started()).toEqual(['C:\\a.jpg']);

    await answerStart();
    await click('Next');
    await click('Confirm');
    await click('finish step');
    expect(heading()).toBe('later:stamp');
    await drop('C:\\ignored-2.jpg');
    expect(heading()).toBe('later:stamp');

    await click('finish step');
    expect(heading()).toBe('later:publishPrep');
    await drop('C:\\ignored-3.jpg');
    expect(heading()).toBe('later:publishPrep');
    expect(started()).toEqual(['C:\\a.jpg']);
  });

  test('on the declaration step restart with the new files and forget the old queue', async () => {
    await renderFlow();
    await drop('C:\\a.jpg', 'C:\\b.jpg', 'C:\\c.jpg');
    await answerStart();
    await click('Next');
    await drop('C:\\x.jpg');
    expect(started()).toEqual(['C:\\a.jpg', 'C:\\x.jpg']);
    expect(screen.getByText('Analyzing…')).toBeTruthy();
    await answerStart();
    await walkToReady();
    expect(screen.getByTestId('queue').textContent).toBe('0');
    expect(screen.queryByRole('button', { name: 'next queued' })).toBeNull();
  });
});

test('three dropped files: the first starts, the ready step offers the next with two left, then one', async () => {
  await renderFlow();
  await drop('C:\\a.jpg', 'C:\\b.jpg', 'C:\\c.jpg');
  expect(started()).toEqual(['C:\\a.jpg']);
  await answerStart();
  await walkToReady();
  expect(screen.getByTestId('queue').textContent).toBe('2');

  await click('next queued');
  expect(started()).toEqual(['C:\\a.jpg', 'C:\\b.jpg']);
  expect(screen.getByText('Analyzing…')).toBeTruthy();
  await answerStart();
  await walkToReady();
  expect(screen.getByTestId('queue').textContent).toBe('1');
});

test('a reply from a screen replaced by Back does not move the new flow', async () => {
  shell.handlers.workflow_submit_attestation = () => new Promise(() => {});
  await renderFlow();
  await drop('C:\\a.jpg');
  await answerStart();
  await click('Next');
  await click('Confirm');
  expect(screen.getByText('Signing…')).toBeTruthy();
  await click('Back');
  await drop('C:\\b.jpg');
  await answerStart();
  await click('Next');
  expect(heading()).toBe('Is this correct?');
  expect(screen.queryByText('Signing…')).toBeNull();
});

test('a later step that answers after Back and a new file does not move the new flow', async () => {
  await renderFlow();
  await drop('C:\\a.jpg');
  await answerStart();
  await click('Next');
  await click('Confirm');
  expect(heading()).toBe('later:disclose');
  const stale = later.onState!;
  await click('Back');
  await drop('C:\\b.jpg');
  await answerStart();
  await click('Next');
  act(() => stale(workflowState({ currentStep: 'stamp' })));
  expect(heading()).toBe('Is this correct?');
});

describe('the picker', () => {
  test('offers the media files; a cancelled pick changes nothing, a single path starts', async () => {
    const replies: unknown[] = [null, 'C:\\one.mp3'];
    shell.handlers['plugin:dialog|open'] = () => replies.shift();
    await renderFlow();
    const area = document.querySelector<HTMLElement>('.drop4')!;
    fireEvent.click(area);
    await flush();
    expect(shell.sent('plugin:dialog|open')[0]).toEqual({
      options: {
        multiple: true,
        filters: [
          {
            name: 'Media files',
            extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'tiff', 'tif', 'heic', 'avif', 'mp3', 'wav', 'flac', 'aac', 'ogg', 'm4a', 'opus', 'mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v'],
          },
        ],
      },
    });
    expect(document.querySelector('.drop4')?.className).toBe('drop4');
    expect(started()).toEqual([]);

    fireEvent.keyDown(area, { key: 'Enter' });
    await flush();
    expect(started()).toEqual(['C:\\one.mp3']);
  });

  test('"Use a different file" keeps the flow when cancelled and restarts it with picked files', async () => {
    const replies: unknown[] = [[], ['C:\\p.jpg', 'C:\\q.jpg']];
    shell.handlers['plugin:dialog|open'] = () => replies.shift();
    await renderFlow();
    await drop('C:\\a.jpg');
    await answerStart();
    await click('Next');
    await click('Use a different file');
    expect(heading()).toBe('Is this correct?');
    await click('Use a different file');
    expect(started()).toEqual(['C:\\a.jpg', 'C:\\p.jpg']);
    await answerStart();
    await walkToReady();
    expect(screen.getByTestId('queue').textContent).toBe('1');
  });
});

test('the drop area shows the hover look while dragged over, then "Starting…" once files are given', async () => {
  const onFiles = vi.fn();
  render(<DropHero onFiles={onFiles} />);
  await flush();
  const area = () => document.querySelector('.drop4')!;
  expect(screen.getByTestId('setup-panel').dataset.variant).toBe('hero');
  expect(area().querySelector('img.drop4-mark')).not.toBeNull();
  act(() => shell.emit('drag:over', { position: { x: 1, y: 1 } }));
  expect(area().className).toBe('drop4 hovering');
  act(() => shell.emit('drag:leave', null));
  expect(area().className).toBe('drop4');

  act(() => shell.emit('drag:drop', { paths: [], position: { x: 1, y: 1 } }));
  expect(onFiles).not.toHaveBeenCalled();
  act(() => shell.emit('drag:over', { position: { x: 1, y: 1 } }));
  await drop('C:\\a.jpg', 'C:\\b.jpg');
  expect(onFiles).toHaveBeenCalledWith(['C:\\a.jpg', 'C:\\b.jpg']);
  expect(area().className).toBe('drop4 processing');
  expect(area().textContent).toBe('Starting…');
  expect(area().querySelector('img')).toBeNull();

  // Once files are given, further events and clicks change nothing.
  act(() => shell.emit('drag:over', { position: { x: 1, y: 1 } }));
  await drop('C:\\c.jpg');
  fireEvent.click(area());
  await flush();
  expect(area().className).toBe('drop4 processing');
  expect(onFiles).toHaveBeenCalledTimes(1);
  expect(shell.sent('plugin:dialog|open')).toEqual([]);
});

test('the file card shows the name, then the preview once the state has arrived', async () => {
  shell.handlers.file_preview = () => ({ sizeBytes: 1_048_576, width: 4032, height: 3024, thumbnail: 'data:image/png;base64,AA' });
  await renderFlow();
  await drop('D:\\shots\\IMG_1.JPG');
  expect(document.querySelector('.file4 .fn')?.getAttribute('title')).toBe('IMG_1.JPG');
  expect(document.querySelector('.fmeta')?.textContent).toBe('JPEG');
  expect(shell.sent('file_preview')).toEqual([]);
  await answerStart();
  expect(shell.sent('file_preview')).toEqual([{ filePath: 'D:\\shots\\IMG_1.JPG' }]);
  expect(document.querySelector('.fmeta')?.textContent).toBe('JPEG · 1.0 MB · 4032 × 3024');
  expect(document.querySelector('.thumb4 img')?.getAttribute('src')).toBe('data:image/png;base64,AA');
});

test('the step rail marks the steps before the current one as done', async () => {
  await renderFlow();
  await drop('C:\\a.jpg');
  await answerStart();
  await click('Next');
  const items = [...document.querySelectorAll('.steps4 .step4')].map((li) => [li.className, li.textContent]);
  expect(items).toEqual([
    ['step4 done', '01Analyze'],
    ['step4 on', '02Confirm'],
    ['step4', '03Disclose'],
    ['step4', '04Stamp'],
    ['step4', '05Ready'],
  ]);
  expect(document.querySelector('.step4.on')?.getAttribute('aria-current')).toBe('step');
});
