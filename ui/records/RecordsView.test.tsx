import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { AnalysisResult, Attestation, AuditEntry, FilePreview } from '../api/commands';
import type { DragDropEvent } from '../api/dragDrop';
import { dispatchPublished } from '../api/events';
import { useRecordsData, type RecordsData } from './recordsData';
import { RecordsView } from './RecordsView';
import { analysis, attestation, deferred, entry } from './testData';
import { advance, flushTimers } from '../test/async';

const api = vi.hoisted(() => ({
  getAuditEntries: vi.fn<(limit: number) => Promise<AuditEntry[]>>(),
  getAuditCount: vi.fn<() => Promise<number>>(),
  getAllAttestations: vi.fn<() => Promise<Attestation[]>>(),
  scanFile: vi.fn<(path: string) => Promise<AuditEntry>>(),
  analyzeImage: vi.fn<(id: number) => Promise<AnalysisResult>>(),
  analyzeAudio: vi.fn<(id: number) => Promise<AnalysisResult>>(),
  analyzeVideo: vi.fn<(id: number) => Promise<AnalysisResult>>(),
  filePreview: vi.fn<(path: string) => Promise<FilePreview>>(),
  getPublishedEntryIds: vi.fn<() => Promise<number[]>>(),
}));
vi.mock('../api/commands', () => api);

const drag = vi.hoisted(() => ({ handler: null as ((e: DragDropEvent) => void) | null, subscriptions: 0 }));
vi.mock('../api/dragDrop', () => ({
  onDragDropEvent: async (handler: (e: DragDropEvent) => void) => {
    drag.handler = handler;
    drag.subscriptions += 1;
    return async () => {
      if (drag.handler === handler) drag.handler = null;
    };
  },
}));

const picker = vi.hoisted(() => ({ pickMediaFiles: vi.fn<() => Promise<string[]>>() }));
vi.mock('../workflow/picker', () => picker);

vi.mock('../setup', () => ({
  SetupPanel: (props: { variant?: string; onDismiss?: () => void }) => (
    <div data-testid="setup-panel" data-variant={props.variant}>
      <button type="button" onClick={props.onDismiss}>
        Dismiss
      </button>
    </div>
  ),
}));

const flush = flushTimers;
const emit = (e: DragDropEvent) => act(() => drag.handler!(e));

let records: RecordsData;
const callbacks = { onOpenCalculator: vi.fn(), onSelectEntry: vi.fn(), onExport: vi.fn() };

// Holds the data the way the shell does; the view comes and goes with `shown`.
function Shell(props: { shown: boolean }) {
  records = useRecordsData();
  const { reload } = records;
  useEffect(() => reload(), [reload]);
  return props.shown ? <RecordsView records={records} {...callbacks} /> : null;
}

async function mount(shown = true) {
  const view = render(<Shell shown={shown} />);
  await flush();
  return { ...view, show: (s: boolean) => view.rerender(<Shell shown={s} />) };
}

const rows = () => screen.queryAllByRole('listitem');
const rowOf = (name: string) => screen.getByTitle((_, el) => el?.textContent === name).closest('[role=listitem]') as HTMLElement;
// The row's tag reading `text` as a whole (its mark is an element of its own).
const tagIn = (row: HTMLElement, text: string) =>
  within(row).getByText((_, el) => el?.classList.contains('rstat4') === true && el.textContent === text);
const slimZone = () => document.querySelector('.dz4');
const mediaFile = (id: number, fileType: 'image' | 'audio' | 'video', name: string) =>
  entry(id, { fileType, fileName: name, filePath: `C:\\in\\${name}` });

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  for (const f of Object.values(api)) f.mockReset();
  picker.pickMediaFiles.mockReset();
  for (const f of Object.values(callbacks)) f.mockReset();
  api.getAuditEntries.mockResolvedValue([]);
  api.getAuditCount.mockResolvedValue(0);
  api.getAllAttestations.mockResolvedValue([]);
  api.getPublishedEntryIds.mockResolvedValue([]);
  api.filePreview.mockResolvedValue({ sizeBytes: 1, width: null, height: null, thumbnail: null });
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  consoleError.mockRestore();
  vi.useRealTimers();
});

describe('drop pass', () => {
  test('scans one file after another; a failing file leaves the others recorded and shows its text for 3 seconds', async () => {
    await mount();
    expect(screen.getByRole('button', { name: /Drag a file here, or click to browse/ })).toBeTruthy();
    await emit({ type: 'over', position: { x: 1, y: 1 } });
    expect(screen.getByText('Drop to scan')).toBeTruthy();

    const first = deferred<AuditEntry>();
    const analysing = deferred<AnalysisResult>();
    api.scanFile
      .mockReturnValueOnce(first.promise)
      .mockRejectedValueOnce('file not found: C:\\in\\b.wav')
      .mockResolvedValueOnce(mediaFile(13, 'video', 'c.mp4'));
    api.analyzeImage.mockReturnValueOnce(analysing.promise);
    await emit({ type: 'drop', paths: ['C:\\in\\a.jpg', 'C:\\in\\b.wav', 'C:\\in\\c.mp4'], position: { x: 1, y: 1 } });
    expect(screen.getByText('Computing hash…')).toBeTruthy();
    expect(api.scanFile.mock.calls).toEqual([['C:\\in\\a.jpg']]);

    first.resolve(mediaFile(11, 'image', 'a.jpg'));
    await flush();
    // the analysis of the first runs on while the others are scanned; the third is recorded too
    expect(api.scanFile.mock.calls).toEqual([['C:\\in\\a.jpg'], ['C:\\in\\b.wav'], ['C:\\in\\c.mp4']]);
    expect(api.analyzeImage.mock.calls).toEqual([[11]]);
    expect(api.analyzeVideo.mock.calls).toEqual([[13]]);
    expect(within(rowOf('a.jpg')).getByText('Analyzing…')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('File not found: C:\\in\\b.wav');
    expect(slimZone()!.className).toBe('dz4 error');

    // busy until the error is gone: dragging over changes nothing
    await emit({ type: 'over', position: { x: 1, y: 1 } });
    await advance(2999);
    expect(screen.getByRole('alert')).toBeTruthy();
    await advance(1);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(slimZone()!.className).toBe('dz4 idle');
    expect(slimZone()!.getAttribute('aria-hidden')).toBe('true');

    analysing.resolve(analysis('likelyai', 0.93));
    await flush();
    expect(within(rowOf('a.jpg')).getByTestId('rec-tag-check-only')).toBeTruthy();
    expect(api.scanFile).toHaveBeenCalledTimes(3);
  });

  test('a pass without failure analyses each entry by its type, then is idle after 600 ms', async () => {
    api.getAuditEntries.mockResolvedValue([entry(1, { fileName: 'old.jpg' })]);
    await mount();
    const made: Record<string, AuditEntry> = {
      'C:\\in\\a.jpg': mediaFile(21, 'image', 'a.jpg'),
      'C:\\in\\b.wav': mediaFile(22, 'audio', 'b.wav'),
      'C:\\in\\c.mp4': mediaFile(23, 'video', 'c.mp4'),
      'C:\\in\\d.txt': entry(24, { fileType: 'other', fileName: 'd.txt' }),
    };
    api.scanFile.mockImplementation(async (path) => made[path]);
    api.analyzeImage.mockReturnValue(new Promise(() => {}));
    api.analyzeAudio.mockReturnValue(new Promise(() => {}));
    api.analyzeVideo.mockReturnValue(new Promise(() => {}));

    await emit({ type: 'drop', paths: Object.keys(made), position: { x: 1, y: 1 } });
    await flush();
    expect([api.analyzeImage.mock.calls, api.analyzeAudio.mock.calls, api.analyzeVideo.mock.calls]).toEqual([[[21]], [[22]], [[23]]]);
    expect(rows().map((r) => r.getAttribute('data-entry-id'))).toEqual(['24', '23', '22', '21', '1']);
    expect(within(rowOf('d.txt')).queryByText('Analyzing…')).toBeNull();
    expect(screen.getByText('Drop a file here, or click to browse')).toBeTruthy();
    await advance(600);
    expect(slimZone()!.className).toBe('dz4 idle');
  });

  test('a drop during a pass runs alongside it; the zone stays busy until both have ended', async () => {
    api.getAuditEntries.mockResolvedValue([entry(1, { fileName: 'old.jpg' })]);
    await mount();
    const slow = deferred<AuditEntry>();
    api.scanFile.mockReturnValueOnce(slow.promise).mockResolvedValueOnce(mediaFile(51, 'image', 'quick.jpg'));
    api.analyzeImage.mockReturnValue(new Promise(() => {}));
    await emit({ type: 'drop', paths: ['C:\\in\\slow.jpg'], position: { x: 1, y: 1 } });
    await emit({ type: 'drop', paths: ['C:\\in\\quick.jpg'], position: { x: 1, y: 1 } });
    await flush();
    expect(slimZone()!.className).toBe('dz4 success');
    await advance(600);
    expect(slimZone()!.className).toBe('dz4 processing');
    await emit({ type: 'leave' });
    expect(slimZone()!.className).toBe('dz4 processing');

    slow.resolve(mediaFile(52, 'image', 'slow.jpg'));
    await flush();
    expect(slimZone()!.className).toBe('dz4 success');
    await advance(600);
    expect(slimZone()!.className).toBe('dz4 idle');
    expect(rows().map((r) => r.getAttribute('data-entry-id'))).toEqual(['52', '51', '1']);
  });

  test('a failure without a text falls back to the general message', async () => {
    await mount();
    api.scanFile.mockRejectedValueOnce('');
    await emit({ type: 'drop', paths: ['C:\\in\\x.jpg'], position: { x: 1, y: 1 } });
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Could not process file. Check that it is a supported type.');
  });

  test('the full box opens the picker on click and Enter unless busy, and runs a pass over the choice', async () => {
    await mount();
    const box = screen.getByRole('button', { name: /Drag a file here/ });
    picker.pickMediaFiles.mockResolvedValueOnce([]);
    fireEvent.click(box);
    await flush();
    expect(api.scanFile).not.toHaveBeenCalled();

    const scan = deferred<AuditEntry>();
    api.scanFile.mockReturnValueOnce(scan.promise);
    api.analyzeImage.mockReturnValue(new Promise(() => {}));
    picker.pickMediaFiles.mockResolvedValueOnce(['C:\\in\\p.jpg']);
    fireEvent.keyDown(box, { key: 'Enter' });
    await flush();
    expect(api.scanFile.mock.calls).toEqual([['C:\\in\\p.jpg']]);
    fireEvent.click(screen.getByRole('button', { name: /Computing hash/ }));
    expect(picker.pickMediaFiles).toHaveBeenCalledTimes(2);
    scan.resolve(mediaFile(30, 'image', 'p.jpg'));
    await flush();
    expect(rows()).toHaveLength(1);
  });

  test('listens to drops only while the view is shown', async () => {
    const view = await mount();
    expect(drag.handler).not.toBeNull();
    view.show(false);
    await flush();
    expect(drag.handler).toBeNull();
  });
});

describe('records data', () => {
  test('a missing model asks for the setup panel; the failure outlives the view until the panel is dismissed', async () => {
    await mount();
    api.scanFile.mockResolvedValueOnce(mediaFile(40, 'image', 'm.jpg'));
    api.analyzeImage.mockRejectedValueOnce('model not found: image-check/cf.int8.onnx');
    await emit({ type: 'drop', paths: ['C:\\in\\m.jpg'], position: { x: 1, y: 1 } });
    await flush();
    const failed = tagIn(rowOf('m.jpg'), 'Analysis failed ⓘ');
    expect(failed.getAttribute('title')).toContain("The AI check isn't set up on this device yet.");
    expect(screen.getByTestId('setup-panel').getAttribute('data-variant')).toBe('inline');
    expect(records.analysisErrors.get(40)).toBe('model not found: image-check/cf.int8.onnx');
    expect(consoleError).toHaveBeenCalledWith('Analysis failed for entry 40:', 'model not found: image-check/cf.int8.onnx');
  });

  test('the failure and the setup request survive switching views and reloading', async () => {
    const view = await mount();
    api.scanFile.mockResolvedValueOnce(mediaFile(41, 'audio', 'n.wav'));
    api.analyzeAudio.mockRejectedValueOnce('ffmpeg not installed: open the AI detection setup');
    await emit({ type: 'drop', paths: ['C:\\in\\n.wav'], position: { x: 1, y: 1 } });
    await flush();

    view.show(false);
    api.getAuditEntries.mockResolvedValue([mediaFile(41, 'audio', 'n.wav')]);
    act(() => records.reload());
    await flush();
    view.show(true);
    await flush();
    expect(tagIn(rowOf('n.wav'), 'Analysis failed ⓘ').getAttribute('title')).toContain(
      "Audio and video support isn't installed yet.",
    );
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByTestId('setup-panel')).toBeNull();
    expect(tagIn(rowOf('n.wav'), 'Analysis failed ⓘ')).toBeTruthy();
  });

  test('declarations: loaded per entry, appended, and the row follows the first of equal times', async () => {
    api.getAuditEntries.mockResolvedValue([entry(5, { fileName: 'e.jpg', analysis: analysis('likelyai') }), entry(6, { fileName: 'f.jpg' })]);
    api.getAllAttestations.mockResolvedValue([
      attestation(1, 5, 'confirm', 100),
      attestation(2, 5, 'correctToAuthentic', 100),
      attestation(3, 5, 'annotate', 50),
    ]);
    await mount();
    expect(within(rowOf('e.jpg')).getByTestId('rec-tag-declared').textContent).toBe('AI-generated');
    expect(within(rowOf('f.jpg')).queryByTestId('rec-tag-declared')).toBeNull();

    act(() => records.appendAttestation(attestation(4, 6, 'correctToAi', 10)));
    expect(within(rowOf('f.jpg')).getByTestId('rec-tag-declared').textContent).toBe('AI-generated');
    expect(rowOf('f.jpg').textContent).toContain('declaration by the key holder');
  });

  test('loading: placeholders, then the list; a failed load keeps what was there', async () => {
    const firstLoad = deferred<AuditEntry[]>();
    api.getAuditEntries.mockReturnValueOnce(firstLoad.promise);
    await mount();
    expect(api.getAuditEntries).toHaveBeenCalledWith(200);
    expect(api.getAuditCount).toHaveBeenCalled();
    expect(document.querySelector('.recs4-loading')).not.toBeNull();
    expect(screen.queryByText('No scans yet')).toBeNull();
    firstLoad.resolve([entry(7, { fileName: 'g.jpg' })]);
    await flush();
    expect(rows()).toHaveLength(1);

    api.getAuditEntries.mockRejectedValueOnce('database error: locked');
    act(() => records.reload());
    await flush();
    expect(rows()).toHaveLength(1);
    expect(consoleError).toHaveBeenCalledWith('Failed to load audit data:', 'database error: locked');
  });

  test('a failed first load ends loading with the empty state', async () => {
    api.getAuditEntries.mockRejectedValueOnce('database error: gone');
    await mount();
    expect(screen.getByText('No scans yet')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Run the Article 50 Check' }));
    expect(callbacks.onOpenCalculator).toHaveBeenCalledTimes(1);
  });

  test('of two overlapping loads only the later reply counts', async () => {
    await mount();
    const older = deferred<AuditEntry[]>();
    const newer = deferred<AuditEntry[]>();
    api.getAuditEntries.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    act(() => records.reload());
    act(() => records.reload());
    newer.resolve([entry(2, { fileName: 'new.jpg' }), entry(1, { fileName: 'one.jpg' })]);
    await flush();
    older.resolve([entry(1, { fileName: 'one.jpg' })]);
    await flush();
    expect(rows()).toHaveLength(2);
  });

  test('a saved assessment is put first once', async () => {
    api.getAuditEntries.mockResolvedValue([entry(1, { fileName: 'one.jpg' })]);
    await mount();
    const saved = entry(2, { fileType: 'assessment', fileName: 'Compliance Assessment', filePath: '' });
    act(() => records.prependEntry(saved));
    act(() => records.prependEntry(saved));
    expect(rows().map((r) => r.getAttribute('data-entry-id'))).toEqual(['2', '1']);
    expect(within(rows()[0]).getByText('Assessment saved')).toBeTruthy();
  });
});

describe('list', () => {
  const loaded = [
    entry(3, { fileName: 'Attestation: song.mp3', fileType: 'attestation', filePath: '' }),
    entry(2, { fileName: 'song.mp3', fileType: 'audio', analysis: analysis('leansai', 0.6) }),
    entry(1, { fileName: 'pic.jpg', analysis: analysis('likelyai', 0.9) }),
  ];

  test('filter and sort, the empty state with the slim zone when nothing matches', async () => {
    api.getAuditEntries.mockResolvedValue(loaded);
    await mount();
    const names = () => rows().map((r) => r.querySelector('.rec4-name')!.textContent);
    expect(names()).toEqual(['Declaration: song.mp3', 'song.mp3', 'pic.jpg']);

    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'aiProbability' } });
    expect(names()).toEqual(['pic.jpg', 'song.mp3', 'Declaration: song.mp3']);
    fireEvent.change(screen.getByPlaceholderText('Filter by filename…'), { target: { value: 'declaration' } });
    expect(rows()).toHaveLength(0);
    expect(screen.getByText('No scans yet')).toBeTruthy();
    expect(slimZone()).not.toBeNull();
    expect(screen.queryByRole('button', { name: /Drag a file here/ })).toBeNull();
    expect(records.filter).toEqual({ searchQuery: 'declaration', sortKey: 'aiProbability' });
  });

  test('a row opens its entry; Export asks for the range report', async () => {
    api.getAuditEntries.mockResolvedValue(loaded);
    await mount();
    fireEvent.click(rowOf('pic.jpg'));
    expect(callbacks.onSelectEntry).toHaveBeenCalledWith(loaded[2]);
    fireEvent.click(screen.getByRole('button', { name: 'Export' }));
    expect(callbacks.onExport).toHaveBeenCalledTimes(1);
  });

  test('published tags: only the latest reply counts, a failure keeps the set, a new row count asks again', async () => {
    api.getAuditEntries.mockResolvedValue(loaded);
    const early = deferred<number[]>();
    const late = deferred<number[]>();
    api.getPublishedEntryIds.mockReturnValueOnce(early.promise).mockReturnValueOnce(late.promise);
    await mount();
    expect(api.getPublishedEntryIds).toHaveBeenCalledTimes(1);

    act(() => dispatchPublished(1));
    expect(api.getPublishedEntryIds).toHaveBeenCalledTimes(2);
    late.resolve([1]);
    await flush();
    expect(within(rowOf('pic.jpg')).getByTestId('rec-tag-public')).toBeTruthy();
    early.resolve([]);
    await flush();
    expect(within(rowOf('pic.jpg')).getByTestId('rec-tag-public')).toBeTruthy();
    expect(within(rowOf('song.mp3')).getByTestId('rec-tag-device')).toBeTruthy();

    api.getPublishedEntryIds.mockRejectedValueOnce('network error: offline');
    act(() => dispatchPublished(2));
    await flush();
    expect(within(rowOf('pic.jpg')).getByTestId('rec-tag-public')).toBeTruthy();

    api.getPublishedEntryIds.mockResolvedValueOnce([1, 2]);
    fireEvent.change(screen.getByPlaceholderText('Filter by filename…'), { target: { value: 'song' } });
    await flush();
    expect(api.getPublishedEntryIds).toHaveBeenCalledTimes(4);
    expect(within(rowOf('song.mp3')).getByTestId('rec-tag-public')).toBeTruthy();
  });

  test('no published request while loading, and none after the view is gone', async () => {
    api.getAuditEntries.mockReturnValueOnce(new Promise(() => {}));
    const view = await mount();
    act(() => dispatchPublished(1));
    expect(api.getPublishedEntryIds).not.toHaveBeenCalled();
    view.show(false);
    act(() => dispatchPublished(1));
    expect(api.getPublishedEntryIds).not.toHaveBeenCalled();
  });
});
