import { describe, expect, test } from 'vitest';

import type { FilePreview } from '../api/commands';
import { analysisNotSetUp, cutReason, fileMetaLine, fileNameOf } from './flowModel';
import { workflowState } from './testShell';

const preview = (sizeBytes: number, width: number | null = null, height: number | null = null): FilePreview => ({
  sizeBytes,
  width,
  height,
  thumbnail: null,
});

describe('fileMetaLine', () => {
  test.each<[string, FilePreview | null, string]>([
    ['a.jpg', null, 'JPEG'],
    ['a.JPG', preview(0), 'JPEG · 1 KB'],
    ['a.jpeg', preview(1536), 'JPEG · 2 KB'],
    ['a.tif', preview(1_048_575), 'TIFF · 1024 KB'],
    ['a.tiff', preview(1_048_576), 'TIFF · 1.0 MB'],
    ['clip.webm', preview(1_101_005), 'WEBM · 1.1 MB'], // 1.05 MB: the half rounds up
    ['clip.webm', preview(1_101_004), 'WEBM · 1.0 MB'],
    ['a.png', preview(2_516_582, 4032, 3024), 'PNG · 2.4 MB · 4032 × 3024'],
    ['a.png', preview(2048, 0, 3024), 'PNG · 2 KB'],
    ['song.mp3', preview(5 * 1_048_576, null, null), 'MP3 · 5.0 MB'],
    ['archive.tar.gz', null, 'GZ'],
    ['README', null, 'README'],
    ['noext', preview(10), 'NOEXT · 1 KB'],
  ])('%s with %j gives %s', (name, p, line) => {
    expect(fileMetaLine(name, p)).toBe(line);
  });
});

test.each([
  ['C:\\Users\\me\\Pictures\\holiday.jpg', 'holiday.jpg'],
  ['/home/me/a b/song.mp3', 'song.mp3'],
  ['C:\\mixed/dir\\clip.mp4', 'clip.mp4'],
  ['plain.png', 'plain.png'],
])('the name of %s is %s', (path, name) => {
  expect(fileNameOf(path)).toBe(name);
});

describe('cutReason', () => {
  test('plain text is kept up to 500 units and cut at 501', () => {
    expect(cutReason('a'.repeat(500))).toBe('a'.repeat(500));
    expect(cutReason('a'.repeat(501))).toBe('a'.repeat(500));
    expect(cutReason('a'.repeat(600)).length).toBe(500);
  });

  test('an emoji across the boundary is dropped whole, not halved', () => {
    const text = 'a'.repeat(499) + '😀' + 'b'; // the pair takes units 500 and 501
    const cut = cutReason(text);
    expect(cut).toBe('a'.repeat(499));
    expect(cut.length).toBe(499);
  });

  test('an emoji that ends exactly at 500 stays', () => {
    const text = 'a'.repeat(498) + '😀' + 'b';
    expect(cutReason(text)).toBe('a'.repeat(498) + '😀');
  });
});

describe('analysisNotSetUp', () => {
  const failedWith = (reason: string) =>
    workflowState({ analysisFailed: true, steps: { ...workflowState().steps, analyze: { state: 'failed', reason } } });

  test.each([
    ['analysis failed: model not found: C:\\data\\models\\image.onnx', true],
    ['analysis failed: FFmpeg is not installed', true],
    ['analysis failed: ffmpeg not found', true],
    ['analysis failed: ffprobe not found', false],
    ['analysis failed: could not decode image', false],
    ['analysis failed: model produced no output', false],
  ])('%s → %s', (reason, expected) => {
    expect(analysisNotSetUp(failedWith(reason))).toBe(expected);
  });

  test('a completed analysis is not a missing set-up', () => {
    expect(analysisNotSetUp(workflowState())).toBe(false);
  });
});
