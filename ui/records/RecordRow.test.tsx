import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import type { Attestation, AuditEntry, FilePreview } from '../api/commands';
import { RecordRow, RecordStatusTag, type RecordStatusTagProps } from './RecordRow';
import { analysis, attestation, deferred, entry } from './testData';

const filePreview = vi.fn<(path: string) => Promise<FilePreview>>();
vi.mock('../api/commands', () => ({ filePreview: (path: string) => filePreview(path) }));

beforeEach(() => {
  filePreview.mockReset();
  filePreview.mockResolvedValue({ sizeBytes: 1, width: null, height: null, thumbnail: null });
});

const NO_MODEL =
  "The AI check isn't set up on this device yet. Use “Set up the AI check” on the start screen or in Settings.";
const NOTE = 'Your own declaration is what the record rests on.';

describe('RecordStatusTag', () => {
  const declared = attestation(1, 1, 'correctToAuthentic', 10);
  // everything at once, so each row shows that it wins over the rows below it
  const all = { analyzing: true, analysisError: 'model not found: cf.int8.onnx', declaration: declared };
  const analysed = analysis('likelyai');
  const rows: [string, AuditEntry, Omit<RecordStatusTagProps, 'entry'>, string, { title?: string; testId?: string; className?: string }][] = [
    ['assessment', entry(1, { fileType: 'assessment' }), all, 'Assessment saved', {}],
    ['stamp', entry(1, { fileType: 'stamp' }), all, 'C2PA stamped', {}],
    ['attestation', entry(1, { fileType: 'attestation' }), all, 'Your declaration', {}],
    ['analysing', entry(1, { analysis: analysed }), all, 'Analyzing…', {}],
    ['failed', entry(1, { analysis: analysed }), { ...all, analyzing: false }, 'Analysis failed ⓘ', { title: NO_MODEL }],
    [
      'failed, unknown error',
      entry(1, { fileType: 'audio' }),
      { analyzing: false, analysisError: 'decoder crashed', declaration: null },
      'Analysis failed ⓘ',
      { title: 'decoder crashed' },
    ],
    [
      'declared',
      entry(1, { analysis: analysed }),
      { analyzing: false, analysisError: undefined, declaration: declared },
      'authentic',
      { title: NOTE, testId: 'rec-tag-declared', className: 'rtag tag-authentic' },
    ],
    [
      'declared without analysis',
      entry(1, { fileType: 'video' }),
      { analyzing: false, analysisError: undefined, declaration: attestation(2, 1, 'confirm', 1) },
      'not decided',
      { testId: 'rec-tag-declared', className: 'rtag tag-neutral' },
    ],
    [
      'analysed',
      entry(1, { analysis: analysed }),
      { analyzing: false, analysisError: undefined, declaration: null },
      'Check only',
      { testId: 'rec-tag-check-only', className: 'rtag tag-neutral' },
    ],
    ['nothing', entry(1), { analyzing: false, analysisError: undefined, declaration: null }, '—', {}],
  ];

  test.each(rows)('%s', (_, e, props, text, expected) => {
    const { container } = render(<RecordStatusTag entry={e} {...props} />);
    const tag = container.firstElementChild as HTMLElement;
    expect(tag.textContent).toBe(text);
    if (expected.title !== undefined) expect(tag.getAttribute('title')).toBe(expected.title);
    if (expected.testId !== undefined) expect(tag.getAttribute('data-testid')).toBe(expected.testId);
    if (expected.className !== undefined) expect(tag.className).toBe(expected.className);
  });

  test('the failure keeps its "ⓘ" in the text, inside the mark that draws it', () => {
    const { container } = render(
      <RecordStatusTag entry={entry(1, { fileType: 'image' })} analyzing={false} analysisError="decoder crashed" declaration={null} />,
    );
    const mark = container.querySelector('.rstat4-failed > .rstat4-info');
    expect(mark?.textContent).toBe('ⓘ');
    expect(mark?.getAttribute('aria-hidden')).toBe('true');
    expect(container.querySelector('.rstat4-failed')?.firstChild?.textContent).toBe('Analysis failed ');
  });
});

function row(e: AuditEntry, over: { position?: number; declaration?: Attestation | null; published?: boolean } = {}) {
  const onOpen = vi.fn();
  const view = render(
    <RecordRow
      entry={e}
      position={over.position ?? 0}
      analyzing={false}
      analysisError={undefined}
      declaration={over.declaration ?? null}
      published={over.published ?? false}
      onOpen={onOpen}
    />,
  );
  return { ...view, onOpen, item: screen.getByRole('listitem') };
}

describe('RecordRow', () => {
  test('media rows: basis and visibility, opened by click and Enter', () => {
    const e = entry(4, { analysis: analysis() });
    const plain = row(e);
    expect(plain.item.textContent).toContain(' · AI check result only, no declaration');
    expect(screen.getByTestId('rec-tag-device').textContent).toBe('On this device');
    fireEvent.click(plain.item);
    fireEvent.keyDown(plain.item, { key: 'Enter' });
    expect(plain.onOpen.mock.calls).toEqual([[e], [e]]);
    plain.unmount();

    row(e, { declaration: attestation(1, 4, 'confirm', 1), published: true });
    expect(screen.getByRole('listitem').textContent).toContain(' · declaration by the key holder');
    expect(screen.getByTestId('rec-tag-public').textContent).toBe('Public');
    expect(screen.queryByTestId('rec-tag-device')).toBeNull();
  });

  test('log entries of the program: shown name, no basis and no visibility tag', () => {
    const { item } = row(entry(5, { fileType: 'stamp', fileName: 'Stamped: a.jpg', filePath: 'C:\\a.stamped.jpg' }));
    expect(screen.getByTitle('C:\\a.stamped.jpg').textContent).toBe('Stamped: a.jpg');
    expect(item.textContent).not.toContain(' · ');
    expect(screen.queryByTestId('rec-tag-device')).toBeNull();
  });

  test('a row without a path takes the name as its tooltip', () => {
    row(entry(6, { fileType: 'attestation', fileName: 'Attestation: b.mp3', filePath: '' }));
    expect(screen.getByTitle('Attestation: b.mp3').textContent).toBe('Declaration: b.mp3');
  });
});

describe('RecordThumbnail', () => {
  const image = (id: number) => entry(id, { filePath: `C:\\thumbs\\${id}.jpg` });
  const flush = () => act(async () => {});

  test('previews one at a time, each path once, and only for the first 24 image rows', async () => {
    const first = deferred<FilePreview>();
    const second = deferred<FilePreview>();
    filePreview.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const shown = (e: AuditEntry, position: number) => (
      <RecordRow
        key={e.id}
        entry={e}
        position={position}
        analyzing={false}
        analysisError={undefined}
        declaration={null}
        published={false}
        onOpen={() => {}}
      />
    );
    const view = render(<div>{[shown(image(1), 0), shown(image(2), 23), shown(image(3), 24)]}</div>);
    await flush();
    expect(filePreview.mock.calls).toEqual([['C:\\thumbs\\1.jpg']]);

    first.resolve({ sizeBytes: 1, width: 1, height: 1, thumbnail: 'data:image/png;base64,AAA' });
    await flush();
    expect(filePreview.mock.calls).toEqual([['C:\\thumbs\\1.jpg'], ['C:\\thumbs\\2.jpg']]);
    expect(view.container.querySelectorAll('img')).toHaveLength(1);

    second.reject('io error: locked');
    await flush();
    // the failed one and the 25th row keep their icons; moving row 3 up loads it then
    expect(view.container.querySelectorAll('img')).toHaveLength(1);
    filePreview.mockResolvedValueOnce({ sizeBytes: 1, width: 1, height: 1, thumbnail: 'data:image/png;base64,CCC' });
    view.rerender(<div>{[shown(image(3), 0), shown(image(1), 1), shown(image(2), 2)]}</div>);
    await flush();
    expect(filePreview.mock.calls.map(([p]) => p)).toEqual(['C:\\thumbs\\1.jpg', 'C:\\thumbs\\2.jpg', 'C:\\thumbs\\3.jpg']);
    expect([...view.container.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual([
      'data:image/png;base64,CCC',
      'data:image/png;base64,AAA',
    ]);

    // a new page of rows asks for nothing already known, the failure included
    view.unmount();
    render(<div>{[shown(image(1), 0), shown(image(2), 1)]}</div>);
    await flush();
    expect(filePreview).toHaveBeenCalledTimes(3);
  });
});
