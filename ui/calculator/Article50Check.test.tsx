import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { AuditEntry } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';
import { InLanguage } from '../test/i18n';
import { Article50Check } from './Article50Check';

// A second language with only the texts the language test looks at; the rest falls back.
vi.mock('../i18n/dictionaries', async () => {
  const { en } = await import('../i18n/en');
  return {
    dictionaries: {
      en,
      de: { calculator: { level: { full: 'Kennzeichnungspflicht gilt wohl' } }, assessment: { p1Full: 'Absatz eins.' } },
    },
  };
});

const entry: AuditEntry = {
  id: 41,
  fileName: 'Compliance Assessment',
  filePath: '',
  fileSize: 0,
  fileType: 'assessment',
  sha256: 'ab',
  timestamp: '2026-09-01T10:00:00Z',
  status: 'recorded',
  prevHash: null,
  chainHash: 'cd',
  analysis: null,
};

let invoke: ReturnType<typeof vi.fn>;
let resolveSave: (v: unknown) => void;
let rejectSave: (e: unknown) => void;

beforeEach(() => {
  invoke = vi.fn(
    () =>
      new Promise((res, rej) => {
        resolveSave = res;
        rejectSave = rej;
      }),
  );
  window.__kestrinShell = { invoke, callback: () => 0, uncallback: () => {} };
});
afterEach(() => {
  delete window.__kestrinShell;
  vi.restoreAllMocks();
});

const pick = (question: string, value: string) =>
  act(() => fireEvent.click(document.querySelector(`[data-question="${question}"] [data-value="${value}"]`)!));
const button = (name: string) => screen.getByRole('button', { name });
const click = (name: string) => act(() => fireEvent.click(button(name)));
const progress = () => document.querySelector('.calc4-prog-row')!.textContent;
const paragraphs = () => [...document.querySelectorAll('.result4 p.calc4-para')].map((p) => p.textContent);

function renderCheck() {
  const onSaved = vi.fn();
  render(<Article50Check onSaved={onSaved} />);
  return onSaved;
}

// Answers in an order other than the questions', so the saved key order shows.
function answerFull() {
  pick('aiTools', 'generative');
  pick('aiTools', 'voice');
  pick('audienceLocation', 'global');
  pick('contentType', 'video');
  pick('publishingVolume', '200plus');
  pick('professionalContext', 'newsroom');
}

describe('Article50Check', () => {
  test('the form: cards, choices, progress and the generate button', () => {
    renderCheck();
    const cards = [...document.querySelectorAll('.q4')];
    expect(cards.map((c) => c.querySelector('.q4-num')!.textContent + ' ' + c.querySelector('.q4-kind')!.textContent)).toEqual([
      '01 Pick any',
      '02 Pick one',
      '03 Pick any',
      '04 Pick one',
      '05 Pick one',
    ]);
    const generative = document.querySelector('[data-question="aiTools"] [data-value="generative"]')!;
    expect([...generative.children].map((c) => c.textContent)).toEqual(['Generative AI', 'Midjourney, DALL·E, Stable Diffusion']);
    expect(document.querySelector('[data-value="none"] .o4-sub')).toBeNull();
    expect(progress()).toBe('0 of 5 questions answered');
    expect(button('Generate assessment').hasAttribute('disabled')).toBe(true);

    pick('aiTools', 'generative');
    pick('aiTools', 'none');
    const ai = document.querySelector('[data-question="aiTools"]')!;
    expect([...ai.querySelectorAll('.o4.on')].map((o) => o.getAttribute('data-value'))).toEqual(['none']);
    expect(ai.classList.contains('answered')).toBe(true);
    pick('aiTools', 'voice');
    expect([...ai.querySelectorAll('.o4.on')].map((o) => o.getAttribute('data-value'))).toEqual(['voice']);
    expect(progress()).toBe('1 of 5 questions answered');

    pick('contentType', 'audio');
    pick('audienceLocation', 'eu');
    pick('professionalContext', 'working');
    expect(button('Generate assessment').hasAttribute('disabled')).toBe(true);
    pick('publishingVolume', 'under10');
    expect(progress()).toBe('5 of 5 questions answeredReady to assess');
    expect(button('Generate assessment').hasAttribute('disabled')).toBe(false);
  });

  test('saving sends the answers and the text, shows the saving state and hands the reply over', async () => {
    const onSaved = renderCheck();
    answerFull();
    click('Generate assessment');
    expect(document.querySelector('.result4.cap4 .calc4-badge.full')!.textContent).toBe('Labelling duty likely applies');
    expect(paragraphs()).toHaveLength(4);
    expect(paragraphs()[2]).toMatch(/^With 200\+ pieces a month/);

    click('Save this assessment');
    expect(button('Saving…').hasAttribute('disabled')).toBe(true);
    click('Saving…');
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('save_assessment', {
      answersJson:
        '{"aiTools":["generative","voice"],"audienceLocation":"global","contentType":["video"],' +
        '"publishingVolume":"200plus","professionalContext":"newsroom","obligationLevel":"full"}',
      assessmentText: paragraphs().join('\n\n'),
    });
    expect(onSaved).not.toHaveBeenCalled();
    await act(async () => resolveSave(entry));
    expect(onSaved).toHaveBeenCalledWith(entry);
  });

  test('a failed save is shown next to the button and can be tried again', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const onSaved = renderCheck();
    answerFull();
    click('Generate assessment');
    click('Save this assessment');
    await act(async () => rejectSave('database error: disk is full'));

    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('Your records on this device reported a problem. (disk is full)');
    expect(alert.closest('.calc4-actions')!.contains(button('Save this assessment'))).toBe(true);
    expect(button('Save this assessment').hasAttribute('disabled')).toBe(false);
    expect(logged).toHaveBeenCalledWith('Failed to save assessment:', 'database error: disk is full');
    expect(onSaved).not.toHaveBeenCalled();
    expect(paragraphs()).toHaveLength(4);

    click('Save this assessment');
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => resolveSave(entry));
    expect(onSaved).toHaveBeenCalledWith(entry);
  });

  test('start over keeps the answers; a changed answer is assessed at once', () => {
    renderCheck();
    answerFull();
    click('Generate assessment');
    click('Start over');
    expect(document.querySelector('.result4')).toBeNull();
    expect(document.querySelector('[data-question="audienceLocation"] .o4.on')!.getAttribute('data-value')).toBe('global');
    expect(button('Generate assessment').hasAttribute('disabled')).toBe(false);

    pick('audienceLocation', 'unsure');
    click('Generate assessment');
    expect(document.querySelector('.calc4-badge')!.textContent).toBe('May apply');
    expect(paragraphs()[0]).toMatch(/^You are not sure where your audience is/);
  });

  test('a reply after the view has gone is dropped', async () => {
    const onSaved = vi.fn();
    const view = render(<Article50Check onSaved={onSaved} />);
    answerFull();
    click('Generate assessment');
    click('Save this assessment');
    view.unmount();
    await act(async () => resolveSave(entry));
    expect(onSaved).not.toHaveBeenCalled();
  });

  test('the paragraphs keep the language of generating; the badge follows the language', async () => {
    function Switch() {
      const { setLanguage } = useTranslation();
      return <button onClick={() => setLanguage('de')}>de</button>;
    }
    render(
      <InLanguage language="en">
        <Switch />
        <Article50Check onSaved={() => {}} />
      </InLanguage>,
    );
    await act(async () => {});
    answerFull();
    click('Generate assessment');
    const first = paragraphs()[0];
    click('de');
    expect(document.querySelector('.calc4-badge')!.textContent).toBe('Kennzeichnungspflicht gilt wohl');
    expect(paragraphs()[0]).toBe(first);

    click('Save this assessment');
    expect(invoke.mock.calls[0][1].assessmentText.split('\n\n')[0]).toBe(first);
  });
});
