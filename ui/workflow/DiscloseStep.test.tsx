import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { DisclosureSet, PlatformDisclosure, WorkflowState } from '../api/commands';
import { DiscloseStep } from './DiscloseStep';
import { workflowState } from './testShell';
import { removeClipboard, setClipboard } from '../test/clipboard';

const commands = vi.hoisted(() => ({ workflowSelectDisclosure: vi.fn() }));
vi.mock('../api/commands', () => commands);

function item(platform: PlatformDisclosure['platform'], captionText: string, spoken: string | null = null): PlatformDisclosure {
  return { platform, captionText, characterCount: captionText.length + 100, explanation: 'why', spoken };
}

function aiSet(over: Partial<DisclosureSet> = {}): DisclosureSet {
  return {
    verdict: 'likelyai',
    language: 'en',
    platforms: [
      item('instagramCaption', 'Made with AI #ai'),
      item('youtubeDescription', 'This video was made with AI.'),
      item('podcastShowNotes', 'This episode uses an AI voice.', 'This episode was made with AI.'),
      item('generic', 'Made with AI.'),
    ],
    authenticNote: null,
    attestationNote: null,
    ...over,
  };
}

let completed: WorkflowState[];
let writeText: ReturnType<typeof vi.fn>;

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const press = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const caption = () => document.querySelector('.cap4-text')?.textContent;

function renderStep(set: DisclosureSet | null) {
  const state = workflowState({ currentStep: 'disclose', disclosureSet: set });
  render(<DiscloseStep wfState={state} onComplete={(s) => completed.push(s)} />);
}

beforeEach(() => {
  vi.useFakeTimers();
  completed = [];
  commands.workflowSelectDisclosure.mockReset();
  commands.workflowSelectDisclosure.mockResolvedValue(workflowState({ currentStep: 'stamp' }));
  writeText = vi.fn().mockResolvedValue(undefined);
  setClipboard(writeText);
});

afterEach(() => {
  vi.useRealTimers();
  removeClipboard();
});

describe('captions', () => {
  test('start on Instagram; Podcast shows its spoken line; Anywhere else is sent as generic', async () => {
    renderStep(aiSet({ attestationNote: 'Declared by the key holder.' }));
    expect(screen.getByRole('button', { name: 'Instagram' }).className).toBe('tab-active');
    expect(caption()).toBe('Made with AI #ai');
    expect(screen.getByText('116 characters')).toBeTruthy();
    expect(screen.queryByText('Say this at the start')).toBeNull();
    expect(screen.getByText('Declared by the key holder.').className).toBe('anote4');

    press('Podcast');
    expect(caption()).toBe('This episode uses an AI voice.');
    expect(screen.getByText('Say this at the start')).toBeTruthy();
    expect(screen.getByText('This episode was made with AI.')).toBeTruthy();

    press('Anywhere else');
    expect(screen.getByRole('button', { name: 'Anywhere else' }).className).toBe('tab-active');
    press('Next');
    await wait(0);
    expect(commands.workflowSelectDisclosure).toHaveBeenCalledWith('wf-1', 'generic');
    expect(completed).toHaveLength(1);
  });

  test.each(['likelyauthentic', 'leansauthentic'] as const)(
    'an authentic declaration (%s) shows the no-text panel and still sends the starting platform',
    async (verdict) => {
      renderStep(aiSet({ verdict, platforms: [] }));
      expect(screen.getByText('No text is proposed for this entry.').closest('.nodisc4')?.getAttribute('data-verdict')).toBe(verdict);
      expect(screen.queryByRole('button', { name: 'Instagram' })).toBeNull();
      expect(screen.queryByRole('button', { name: 'Copy caption' })).toBeNull();
      press('Next');
      await wait(0);
      expect(commands.workflowSelectDisclosure).toHaveBeenCalledWith('wf-1', 'instagramCaption');
    },
  );

  test('a platform without an item shows an empty caption, no count and a disabled copy button', () => {
    renderStep(aiSet({ platforms: [item('generic', 'Made with AI.')] }));
    expect(caption()).toBe('');
    expect(screen.queryByText(/characters$/)).toBeNull();
    expect((screen.getByRole('button', { name: 'Copy caption' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('copy caption', () => {
  test('turns to Copied only after the write succeeded, for 2,000 ms', async () => {
    let finish!: () => void;
    writeText.mockReturnValue(new Promise<void>((resolve) => (finish = resolve)));
    renderStep(aiSet());
    press('Copy caption');
    await wait(0);
    expect(writeText).toHaveBeenCalledWith('Made with AI #ai');
    expect(screen.queryByRole('button', { name: 'Copied' })).toBeNull();

    finish();
    await wait(0);
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    await wait(1_999);
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    await wait(1);
    expect(screen.getByRole('button', { name: 'Copy caption' })).toBeTruthy();
  });

  test.each([
    ['a refused write', () => writeText.mockRejectedValue(new Error('denied'))],
    ['a missing clipboard', removeClipboard],
  ])('%s changes nothing', async (_, breakClipboard) => {
    breakClipboard();
    renderStep(aiSet());
    press('Copy caption');
    await wait(0);
    expect(screen.getByRole('button', { name: 'Copy caption' })).toBeTruthy();
  });
});

describe('Next', () => {
  test('shows "…" while sending; an error is shown mapped and the button comes back', async () => {
    let fail!: (e: unknown) => void;
    commands.workflowSelectDisclosure.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    renderStep(aiSet());
    press('Next');
    const button = screen.getByRole('button', { name: '…' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(commands.workflowSelectDisclosure).toHaveBeenCalledTimes(1);

    fail('internal error: step not yet reached: disclose');
    await wait(0);
    expect(screen.getByRole('alert').textContent).toBe('An internal error occurred. (step not yet reached: disclose)');
    expect((screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(false);
    expect(completed).toEqual([]);

    commands.workflowSelectDisclosure.mockResolvedValue(workflowState({ currentStep: 'stamp' }));
    press('Next');
    expect(screen.queryByRole('alert')).toBeNull();
    await wait(0);
    expect(completed).toHaveLength(1);
  });

  test('without a set only the heading and the button are shown', () => {
    renderStep(null);
    expect(screen.getByRole('heading').textContent).toBe('Where will you post it?');
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Next']);
  });

  test('a reply that arrives after the screen went away is dropped', async () => {
    let answer!: (s: WorkflowState) => void;
    commands.workflowSelectDisclosure.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { unmount } = render(
      <DiscloseStep wfState={workflowState({ disclosureSet: aiSet() })} onComplete={(s) => completed.push(s)} />,
    );
    press('Next');
    unmount();
    answer(workflowState({ currentStep: 'stamp' }));
    await wait(0);
    expect(completed).toEqual([]);
  });
});
