import { describe, expect, test } from 'vitest';

import type { SetupItemProgress, SetupPhase, SetupStatus } from '../api/commands';
import { formatSetupSize, mergeImageItems, savedBytes } from './setupFormat';

const MB = 1_000_000;
const item = (id: string, phase: SetupPhase, done = 0, total = 100 * MB): SetupItemProgress => ({ id, phase, done, total });

describe('mergeImageItems', () => {
  test.each<[string, SetupItemProgress[], { phase: SetupPhase; done: number; total: number }]>([
    [
      'downloading and pending sum up',
      [item('image_cf', 'downloading', 10 * MB, 300 * MB), item('image_vav', 'pending', 0, 100 * MB)],
      { phase: 'downloading', done: 10 * MB, total: 400 * MB },
    ],
    ['one failed fails the row', [item('image_cf', 'done', 100 * MB), item('image_vav', 'failed')], { phase: 'failed', done: 100 * MB, total: 200 * MB }],
    ['failed wins over an active one', [item('image_cf', 'downloading', 5), item('image_vav', 'failed')], { phase: 'failed', done: 5, total: 200 * MB }],
    ['both done', [item('image_cf', 'done', 100 * MB), item('image_vav', 'done', 100 * MB)], { phase: 'done', done: 200 * MB, total: 200 * MB }],
    ['the first active one in list order', [item('image_cf', 'verifying', 100 * MB), item('image_vav', 'downloading', 7)], { phase: 'verifying', done: 100 * MB + 7, total: 200 * MB }],
    ['done and pending is pending', [item('image_cf', 'done'), item('image_vav', 'pending')], { phase: 'pending', done: 0, total: 200 * MB }],
  ])('%s', (_, items, merged) => {
    expect(mergeImageItems(items)).toEqual([{ id: 'image', ...merged }]);
  });

  test('the merged row comes first, the others keep their order', () => {
    const list = [item('audio', 'pending'), item('image_vav', 'pending'), item('ffmpeg', 'done'), item('image_cf', 'pending')];
    expect(mergeImageItems(list).map((i) => [i.id, i.phase])).toEqual([
      ['image', 'pending'],
      ['audio', 'pending'],
      ['ffmpeg', 'done'],
    ]);
  });

  test('without image items the list is shown as received', () => {
    const list = [item('ffmpeg', 'extracting', 5, 9), item('audio', 'downloading', 1, 2)];
    expect(mergeImageItems(list)).toEqual(list);
    expect(mergeImageItems([])).toEqual([]);
  });
});

test.each([
  [999_999_999, '1000 MB'],
  [1_000_000_000, '1.0 GB'],
  [1_250_000_000, '1.3 GB'],
  [400_000, '1 MB'],
  [714_830_889, '715 MB'],
  [0, '1 MB'],
])('formatSetupSize(%d) is %s', (bytes, text) => {
  expect(formatSetupSize(bytes)).toBe(text);
});

test('saved bytes count the partial downloads of items not installed', () => {
  const status: SetupStatus = {
    items: [
      { id: 'image_cf', installed: true, size: 10, partial: 4, installable: true },
      { id: 'image_vav', installed: false, size: 10, partial: 3, installable: true },
      { id: 'audio', installed: false, size: 10, partial: 0, installable: true },
      { id: 'ffmpeg', installed: false, size: 10, partial: 5, installable: true },
    ],
    ready: false,
    image_ready: false,
    audio_ready: false,
    video_ready: false,
    missing_bytes: 22,
    total_bytes: 40,
    free_bytes: 0,
  };
  expect(savedBytes(status)).toBe(8);
});
