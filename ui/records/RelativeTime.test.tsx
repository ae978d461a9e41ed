import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { InLanguage } from '../test/i18n';
import { RelativeTime, relativeTimeText } from './RelativeTime';

const NOW = Date.parse('2025-06-15T12:00:00Z');
const before = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();

describe('relativeTimeText', () => {
  // minutes before now, rounded to the nearest minute, and the text they give
  test.each([
    [0, 'less than a minute ago'],
    [29 / 60, 'less than a minute ago'],
    [30 / 60, '1 minute ago'],
    [1, '1 minute ago'],
    [44, '44 minutes ago'],
    [45, 'about 1 hour ago'],
    [89, 'about 1 hour ago'],
    [90, 'about 2 hours ago'],
    [1439, 'about 24 hours ago'],
    [1440, '1 day ago'],
    [2519, '1 day ago'],
    [2520, '2 days ago'],
    [43_199, '30 days ago'],
    [43_200, 'about 1 month ago'],
    [86_399, 'about 2 months ago'],
    [86_400, '2 months ago'],
  ])('%d minutes', (minutes, text) => {
    expect(relativeTimeText(before(minutes), NOW)).toBe(text);
  });

  test.each([
    ['2024-07-15T12:00:00Z', '11 months ago'],
    ['2024-06-15T12:00:00Z', 'about 1 year ago'],
    ['2024-04-15T12:00:00Z', 'about 1 year ago'],
    ['2024-03-15T12:00:00Z', 'over 1 year ago'],
    ['2023-09-15T12:00:00Z', 'almost 2 years ago'],
    ['2022-05-15T12:00:00Z', 'about 3 years ago'],
  ])('%s, by calendar months', (timestamp, text) => {
    expect(relativeTimeText(timestamp, NOW)).toBe(text);
  });

  test('a time in the future, and one that cannot be read', () => {
    expect(relativeTimeText(before(-5), NOW)).toBe('in 5 minutes');
    expect(relativeTimeText('not a time', NOW)).toBe('not a time');
  });
});

describe('RelativeTime', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test('measures from the current time, in English whatever the language, with a local tooltip', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    const timestamp = before(90);
    const { container } = render(
      <InLanguage language="de">
        <RelativeTime timestamp={timestamp} />
      </InLanguage>,
    );
    await act(async () => {});
    const time = container.querySelector('time')!;
    expect(time.textContent).toBe('about 2 hours ago');
    expect(time.getAttribute('title')).toBe(new Date(timestamp).toLocaleString('de'));
  });

  test('English uses the day-month-year locale', () => {
    const timestamp = before(3);
    const { container } = render(<RelativeTime timestamp={timestamp} now={NOW} />);
    const time = container.querySelector('time')!;
    expect(time.textContent).toBe('3 minutes ago');
    expect(time.getAttribute('title')).toBe(new Date(timestamp).toLocaleString('en-GB'));
  });
});
