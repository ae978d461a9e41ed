// Also run under fixed time zones by rangeReport.tz.test.ts: nothing here may depend on the
// computer's time zone.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { utcDayStart } from './rangeScope';
import { RangeReportForm, REPORT_DONE_MS } from './RangeReportForm';
import { flushTimers } from '../test/async';

const cmd = vi.hoisted(() => ({
  identityExists: vi.fn(),
  generatePdfReport: vi.fn(),
  openPath: vi.fn(),
}));

vi.mock('../api/commands', () => ({
  identityExists: cmd.identityExists,
  generatePdfReport: cmd.generatePdfReport,
}));
vi.mock('../api/shell', () => ({ openPath: cmd.openPath }));
// The identity modal itself is tested with the identity screens; here only its completion counts.
vi.mock('../identity/IdentityModal', () => import('../test/identityModalStub'));

const flush = flushTimers;
const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement | HTMLSelectElement;
const button = () => screen.getByRole<HTMLButtonElement>('button', { name: /Generate report|Generating…|Report saved/ });
const sentScope = () => cmd.generatePdfReport.mock.calls.at(-1)?.[0];

function fill(values: { from?: string; to?: string; type?: string }) {
  if (values.from !== undefined) fireEvent.change(field('From'), { target: { value: values.from } });
  if (values.to !== undefined) fireEvent.change(field('To'), { target: { value: values.to } });
  if (values.type !== undefined) fireEvent.change(field('Entry type'), { target: { value: values.type } });
}

async function generate() {
  fireEvent.click(button());
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2024-03-10T12:00:00Z'));
  cmd.identityExists.mockReset().mockResolvedValue(true);
  cmd.generatePdfReport.mockReset().mockResolvedValue('/home/me/Downloads/report.pdf');
  cmd.openPath.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the time zone of this run', () => {
  // set by rangeReport.tz.test.ts, so a child run proves its zone was in effect
  test.runIf(process.env.KN_TZ_OFFSET !== undefined)('is the one asked for', () => {
    expect(new Date(Date.UTC(2024, 0, 15, 12)).getTimezoneOffset()).toBe(Number(process.env.KN_TZ_OFFSET));
  });
});

describe('range bounds', () => {
  test.each([
    ['2024-03-10', 1_710_028_800],
    ['1970-01-01', 0],
    ['2024-02-29', 1_709_164_800],
    ['', NaN],
    ['2024-02-30', NaN],
    ['2024-3-1', NaN],
    ['10/03/2024', NaN],
  ])('%j starts at %d', (date, seconds) => {
    expect(utcDayStart(date)).toBe(seconds);
  });
});

describe('RangeReportForm', () => {
  // Each instant falls on another local day in one of the two zones the form is run under.
  test.each([
    ['2024-03-10T02:00:00Z', '2024-03-03', '2024-03-10'],
    ['2024-03-10T23:30:00Z', '2024-03-03', '2024-03-10'],
    ['2024-01-01T00:00:00Z', '2023-12-25', '2024-01-01'],
  ])('opened at %s it offers %s to %s', (now, from, to) => {
    vi.setSystemTime(new Date(now));
    render(<RangeReportForm />);
    expect(field('From').value).toBe(from);
    expect(field('To').value).toBe(to);
    expect(field('Entry type').value).toBe('all');
  });

  test('the same day on both sides spans that UTC day, whatever the time zone', async () => {
    render(<RangeReportForm />);
    // the day the clocks change in one of the zones this form is run under
    fill({ from: '2024-03-10', to: '2024-03-10' });
    await generate();
    expect(cmd.generatePdfReport).toHaveBeenCalledWith(
      { kind: 'range', from_unix: 1_710_028_800, to_unix: 1_710_028_800 + 86_399, type_filter: null },
      'en',
    );
    expect(sentScope().from_unix % 86_400).toBe(0);
  });

  test.each([
    ['all', null],
    ['image', 'image'],
    ['audio', 'audio'],
    ['video', 'video'],
    ['assessment', 'assessment'],
  ])('entry type %s sends type_filter %j', async (type, filter) => {
    render(<RangeReportForm />);
    fill({ type });
    await generate();
    expect(sentScope().type_filter).toBe(filter);
  });

  test('From later than To goes out in that order', async () => {
    render(<RangeReportForm />);
    fill({ from: '2024-03-10', to: '2024-03-01' });
    await generate();
    expect(sentScope()).toMatchObject({ from_unix: 1_710_028_800, to_unix: 1_709_251_200 + 86_399 });
  });

  test('success opens the file, shows the saved state for 3 s, then offers the button again', async () => {
    let finish!: (path: string) => void;
    cmd.generatePdfReport.mockReturnValue(new Promise<string>((r) => (finish = r)));
    render(<RangeReportForm />);
    await generate();
    expect(button().textContent).toBe('Generating…');
    expect(button().disabled).toBe(true);

    await act(async () => finish('/tmp/r.pdf'));
    expect(cmd.openPath).toHaveBeenCalledWith('/tmp/r.pdf');
    expect(button().textContent).toBe('Report saved');
    expect(button().disabled).toBe(true);

    await act(() => vi.advanceTimersByTimeAsync(REPORT_DONE_MS - 1));
    expect(button().disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(button().textContent).toBe('Generate report');
    expect(button().disabled).toBe(false);
  });

  test('a viewer that cannot open the file still counts as success', async () => {
    cmd.openPath.mockRejectedValue(new Error('not allowed'));
    render(<RangeReportForm />);
    await generate();
    expect(button().textContent).toBe('Report saved');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('an emptied field is sent without a bound; the refusal shows and the values stay', async () => {
    cmd.generatePdfReport.mockRejectedValueOnce('io error: invalid range');
    render(<RangeReportForm />);
    fill({ from: '', type: 'video' });
    await generate();
    // NaN is what JSON writes as null
    expect(JSON.parse(JSON.stringify(sentScope()))).toMatchObject({ from_unix: null, type_filter: 'video' });
    expect(screen.getByRole('alert').textContent).toContain('invalid range');
    expect(button().disabled).toBe(false);
    expect(field('Entry type').value).toBe('video');

    fill({ from: '2024-03-01' });
    await generate();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button().textContent).toBe('Report saved');
  });

  test('without an identity the modal comes first, and the report only after it completes', async () => {
    cmd.identityExists.mockResolvedValue(false);
    const made = vi.fn();
    render(<RangeReportForm onIdentityCreated={made} />);
    fill({ from: '2024-03-01', to: '2024-03-02', type: 'audio' });
    await generate();
    expect(screen.queryByRole('dialog', { name: 'identity' })).not.toBeNull();
    expect(cmd.generatePdfReport).not.toHaveBeenCalled();

    expect(made).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'identity done' }));
    await flush();
    expect(made).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog', { name: 'identity' })).toBeNull();
    expect(cmd.generatePdfReport).toHaveBeenCalledTimes(1);
    expect(sentScope()).toEqual({
      kind: 'range',
      from_unix: 1_709_251_200,
      to_unix: 1_709_337_600 + 86_399,
      type_filter: 'audio',
    });

    // the next report finds the identity and tells nobody
    cmd.identityExists.mockResolvedValue(true);
    await act(() => vi.advanceTimersByTimeAsync(REPORT_DONE_MS));
    await generate();
    expect(cmd.generatePdfReport).toHaveBeenCalledTimes(2);
    expect(made).toHaveBeenCalledTimes(1);
  });
});
