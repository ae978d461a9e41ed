import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { DisclosureSet, StepStatus, WorkflowState } from '../api/commands';
import { ReadyStep } from './ReadyStep';
import { workflowState } from './testShell';
import { removeClipboard, setClipboard } from '../test/clipboard';

const commands = vi.hoisted(() => ({
  revealInFolder: vi.fn(),
  getAuditEntries: vi.fn(),
  getPublicKey: vi.fn(),
  publishToNetwork: vi.fn(),
}));
vi.mock('../api/commands', () => commands);
vi.mock('../emblem', () => ({
  EmblemCanvas: (p: { state: string; size: number }) => <canvas data-state={p.state} data-size={p.size} />,
}));

const SHA = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';

const set: DisclosureSet = {
  verdict: 'likelyai',
  language: 'en',
  platforms: [
    { platform: 'instagramCaption', captionText: 'Insta caption', characterCount: 13, explanation: '', spoken: null },
    { platform: 'generic', captionText: 'Made with AI.\nRef 0123abcd', characterCount: 26, explanation: '', spoken: null },
  ],
  authenticNote: null,
  attestationNote: null,
};

const steps = (stamp: StepStatus): WorkflowState['steps'] => ({ ...workflowState().steps, stamp });

let writeText: ReturnType<typeof vi.fn>;
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const rows = () =>
  [...screen.getByTestId('ready-rows').querySelectorAll('dt')].map(
    (dt) => [dt.textContent, dt.nextElementSibling] as [string | null, Element | null],
  );

function renderReady(over: Partial<WorkflowState> = {}, queueRemaining = 0, onNextInQueue?: () => void) {
  const onStartAnother = vi.fn();
  const state = workflowState({ currentStep: 'publishPrep', disclosureSet: set, ...over });
  render(<ReadyStep wfState={state} onStartAnother={onStartAnother} queueRemaining={queueRemaining} onNextInQueue={onNextInQueue} />);
  return { onStartAnother };
}

beforeEach(() => {
  vi.useFakeTimers();
  for (const f of Object.values(commands)) f.mockReset();
  commands.getAuditEntries.mockResolvedValue([{ id: 7, sha256: SHA, timestamp: '2025-03-04T09:05:00Z' }]);
  commands.getPublicKey.mockResolvedValue('ab'.repeat(32));
  commands.revealInFolder.mockResolvedValue(undefined);
  writeText = vi.fn().mockResolvedValue(undefined);
  setClipboard(writeText);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeClipboard();
});

describe('the stamp row and the top', () => {
  test.each<[string, Partial<WorkflowState>, string, string, string, string, string]>([
    [
      'stamped',
      { stampedPath: 'C:\\photos\\a.stamped.jpg', steps: steps({ state: 'complete' }) },
      'verified',
      'Lumeted. Your record is ready.',
      'Stamped file',
      'a.stamped.jpgShow in folder',
      '',
    ],
    [
      'an unsupported type',
      { steps: steps({ state: 'failed', reason: 'stamping failed: Unsupported file format: webp' }) },
      'lumeted',
      'Ready. Place the label where your audience will see or hear it.',
      'File not stamped',
      "This file type can't carry a stamp yet. JPG, PNG, MP3, WAV, M4A and MP4 can. The original file is unchanged.",
      'kv4-warm',
    ],
    [
      'any other failure',
      { steps: steps({ state: 'failed', reason: 'stamping failed: c2pa error: bad box' }) },
      'lumeted',
      'Ready. Place the label where your audience will see or hear it.',
      'File not stamped',
      'Stamping failed.',
      'kv4-warm',
    ],
    [
      'skipped',
      { steps: steps({ state: 'skipped', reason: 'user chose to skip stamping' }) },
      'lumeted',
      'Ready. Place the label where your audience will see or hear it.',
      'File not stamped',
      'Stamping was skipped. The original file is unchanged.',
      'kv4-muted',
    ],
  ])('%s', (_, over, emblem, heading, term, value, tone) => {
    renderReady(over);
    expect(document.querySelector('canvas')?.dataset).toMatchObject({ state: emblem, size: '120' });
    expect(screen.getByRole('heading').textContent).toBe(heading);
    const [first] = rows();
    expect(first[0]).toBe(term);
    expect(first[1]?.textContent).toBe(value);
    expect(first[1]?.className ?? '').toBe(tone);
    expect(screen.queryByText(/stamping failed:/)).toBeNull();
  });

  test('Show in folder reveals the stamped copy; a failure goes to the console only', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    commands.revealInFolder.mockRejectedValue('io error: gone');
    renderReady({ stampedPath: 'C:\\photos\\a.stamped.jpg' });
    fireEvent.click(screen.getByRole('button', { name: 'Show in folder' }));
    await wait(0);
    expect(commands.revealInFolder).toHaveBeenCalledWith('C:\\photos\\a.stamped.jpg');
    expect(log).toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('the other rows', () => {
  test('caption of the recorded platform, fingerprint once known, and the record reference', async () => {
    renderReady({ selectedPlatform: 'instagramCaption' });
    expect(rows().map(([term]) => term)).toEqual(['File not stamped', 'Disclosure caption', 'Record reference']);
    await wait(0);
    expect(rows().map(([term, value]) => [term, value?.textContent])).toEqual([
      ['File not stamped', 'Stamping was skipped. The original file is unchanged.'],
      ['Disclosure caption', 'Insta captionCopy'],
      ['Fingerprint', '0123 4567 … 89ab cdef'],
      ['Record reference', 'abcd1234'],
    ]);
  });

  test('without a recorded platform the generic caption is shown, line breaks kept', () => {
    renderReady({ selectedPlatform: null });
    expect(document.querySelector('.kv4-cap')?.textContent).toBe('Made with AI.\nRef 0123abcd');
  });

  test('an authentic declaration has no caption row; no short id, no reference row', () => {
    renderReady({ disclosureSet: { ...set, verdict: 'likelyauthentic', platforms: [] }, auditShortId: null });
    expect(rows().map(([term]) => term)).toEqual(['File not stamped']);
  });

  test('Copy reads Copied for 2,000 ms after a successful write, and not after a failed one', async () => {
    renderReady({ selectedPlatform: 'generic' });
    const copyLink = () => within(screen.getByTestId('ready-rows')).getByRole('button');
    fireEvent.click(copyLink());
    await wait(0);
    expect(writeText).toHaveBeenCalledWith('Made with AI.\nRef 0123abcd');
    expect(copyLink().textContent).toBe('Copied');
    await wait(2_000);
    expect(copyLink().textContent).toBe('Copy');

    writeText.mockRejectedValue(new Error('denied'));
    fireEvent.click(copyLink());
    await wait(0);
    expect(copyLink().textContent).toBe('Copy');
  });
});

describe('the optional box', () => {
  const optionalButtons = () =>
    within(screen.getByTestId('ready-optional'))
      .getAllByRole('button')
      .map((b) => b.textContent);

  test.each<[string, number, string[]]>([
    ['two files queued', 2, ['Publish the record', 'Next file(2 files remaining)', 'Lumet another file']],
    ['one file queued', 1, ['Publish the record', 'Next file(1 file remaining)', 'Lumet another file']],
    ['none queued', 0, ['Publish the record', 'Lumet another file']],
  ])('%s', (_, queued, shown) => {
    const next = vi.fn();
    renderReady({}, queued, queued > 0 ? next : undefined);
    expect(optionalButtons()).toEqual(shown);
    if (queued > 0) {
      fireEvent.click(screen.getByRole('button', { name: /^Next file/ }));
      expect(next).toHaveBeenCalledTimes(1);
    }
  });

  test('holds the consent text; no publish block without an entry; Lumet another file starts afresh', () => {
    const { onStartAnother } = renderReady({ auditEntryId: null });
    const box = screen.getByTestId('ready-optional');
    expect(within(box).getByText('Optional')).toBeTruthy();
    expect(within(box).getByText(/^This record becomes public\./)).toBeTruthy();
    expect(optionalButtons()).toEqual(['Lumet another file']);
    fireEvent.click(screen.getByRole('button', { name: 'Lumet another file' }));
    expect(onStartAnother).toHaveBeenCalledTimes(1);
  });
});
