import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { AnalysisResult, Attestation, AuditEntry, DisclosurePlatform, DisclosureSet } from '../api/commands';
import { dictionaries } from '../i18n/dictionaries';
import { useTranslation } from '../i18n/TranslationProvider';
import { InLanguage } from '../test/i18n';
import { translateWith, type LanguageCode } from '../i18n/translate';
import { EntryDialog } from './EntryDialog';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { flushPromises } from '../test/async';
import { removeClipboard, setClipboard } from '../test/clipboard';

vi.mock('../identity/IdentityModal', () => ({
  IdentityModal: ({ onComplete }: { onComplete: () => void }) => (
    <div data-testid="identity-modal">
      <button onClick={onComplete}>identity done</button>
    </div>
  ),
}));
vi.mock('../publish/PublishBlock', () => ({
  PublishBlock: (p: { entryId: number; compact?: boolean }) => (
    <div data-testid="publish-block" data-entry={p.entryId} data-compact={String(p.compact ?? false)} />
  ),
}));

const PLATFORMS: DisclosurePlatform[] = ['instagramCaption', 'youtubeDescription', 'podcastShowNotes', 'generic'];

function disclosureSet(language: string, over: Partial<DisclosureSet> = {}): DisclosureSet {
  return {
    verdict: 'likelyai',
    language,
    platforms: PLATFORMS.map((platform) => ({
      platform,
      captionText: `${language} caption for ${platform}`,
      characterCount: 31,
      explanation: `why ${platform}`,
      spoken: platform === 'podcastShowNotes' ? 'This episode uses AI voices.' : null,
    })),
    authenticNote: null,
    attestationNote: null,
    ...over,
  };
}

const RESULT: AnalysisResult = {
  modelName: 'image-check',
  modelVersion: '1',
  aiProbability: 0.93,
  authenticProbability: 0.07,
  verdict: 'likelyai',
  inferenceMs: 1234,
  note: null,
  metadata: { kind: 'image' },
};

function entry(over: Partial<AuditEntry> = {}): AuditEntry {
  return {
    id: 7,
    fileName: 'beach.jpg',
    filePath: 'C:\\photos\\beach.jpg',
    fileSize: 1000,
    fileType: 'image',
    sha256: '0123456789abcdef'.repeat(4),
    timestamp: '2025-03-01T10:00:00Z',
    status: 'analyzed',
    prevHash: null,
    chainHash: 'chain',
    analysis: RESULT,
    ...over,
  };
}

function declaration(over: Partial<Attestation> = {}): Attestation {
  return {
    id: 100,
    linkedEntryId: 7,
    kind: 'confirm',
    reason: null,
    signerPublicKeyHex: 'ab'.repeat(32),
    signatureHex: 'cd'.repeat(64),
    createdAt: 1_700_000_000,
    ...over,
  };
}

let shell: FakeShell;
let onClose: ReturnType<typeof vi.fn>;
let onViewAssessment: ReturnType<typeof vi.fn>;
let onAttestationCreated: ReturnType<typeof vi.fn>;
let setLanguage: (code: LanguageCode) => void;

function LanguageHook() {
  setLanguage = useTranslation().setLanguage;
  return null;
}

const flush = () => flushPromises(10);

async function open(e: AuditEntry = entry()) {
  onClose = vi.fn();
  onViewAssessment = vi.fn();
  onAttestationCreated = vi.fn();
  render(
    <InLanguage language={null}>
      <LanguageHook />
      <EntryDialog entry={e} onClose={onClose} onViewAssessment={onViewAssessment} onAttestationCreated={onAttestationCreated} />
    </InLanguage>,
  );
  await flush();
}

const panel = () => screen.getByRole('dialog', { name: /beach|Stamped|Declaration|check/ });
const body = () => document.querySelector('.edlg4-body')!;
const header = () => document.querySelector('.edlg4-head')!;
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const click = async (el: Element) => {
  fireEvent.click(el);
  await flush();
};
const pressEscape = () => act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
const clickBackdrop = () =>
  act(() => {
    const backdrop = screen.getByTestId('entry-dialog-backdrop');
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
  });
const caption = () => screen.queryByTestId('caption-block')?.querySelector('.ecap4')?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  shell = installFakeShell({
    get_attestations_for_entry: () => [],
    generate_disclosures_for_entry: ({ language }) => disclosureSet(String(language)),
    identity_exists: () => true,
    certificate_exists: () => true,
    reveal_in_folder: () => null,
    'plugin:opener|open_path': () => null,
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__kestrinShell;
});

describe('variants', () => {
  test.each([
    [
      'a stamp entry',
      entry({ fileType: 'stamp', fileName: 'Stamped: beach.jpg', filePath: 'C:\\photos\\beach.stamped.jpg', analysis: null }),
      'Stamped: beach.jpg',
      ['Stamped file', 'A C2PA manifest was embedded into a stamped copy of this file.', 'beach.stamped.jpg', 'Reveal in folder'],
    ],
    [
      'an assessment entry',
      entry({ fileType: 'assessment', fileName: 'Article 50 assessment', filePath: '', analysis: null }),
      'Article 50 assessment',
      ['No text is proposed for this entry.', 'View assessment'],
    ],
    [
      'a media file whose analysis is still running',
      entry({ analysis: null }),
      'beach.jpg',
      ['Analysis is still in progress. Disclosures will be available once analysis is complete.'],
    ],
    [
      'a declaration entry',
      entry({ fileType: 'attestation', fileName: 'Attestation: beach.jpg', analysis: null }),
      'Declaration: beach.jpg',
      ['Analysis is still in progress. Disclosures will be available once analysis is complete.'],
    ],
  ])('%s shows its short variant and asks nothing', async (_, e, name, texts) => {
    await open(e);
    expect(within(header() as HTMLElement).getByRole('heading').textContent).toBe(name);
    expect(within(header() as HTMLElement).getByRole('heading').getAttribute('title')).toBe(e.fileName);
    expect(header().querySelector('.vchip4')).toBeNull();
    for (const text of texts) expect(body().textContent).toContain(text);
    expect(screen.queryByTestId('publish-block')).toBeNull();
    expect(shell.names()).toEqual([]);
  });

  test('an analysed entry loads its declarations and disclosures and shows the full body in order', async () => {
    await open();
    expect(shell.sent('get_attestations_for_entry')).toEqual([{ entryId: 7 }]);
    expect(shell.sent('generate_disclosures_for_entry')).toEqual([{ entryId: 7, language: 'en' }]);
    expect(header().querySelector('.vchip4')?.textContent).toBe('Likely AI');

    const text = body().textContent!;
    const order = [
      'How reliable is this check?',
      'Is this result right?',
      'Analysis details',
      'Hash',
      'Inference time1.2s',
      'Platform',
      'en caption for instagramCaption',
      'Generate PDF report',
      'Stamp this file',
    ].map((part) => text.indexOf(part));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(screen.getByTestId('publish-block').dataset).toMatchObject({ entry: '7', compact: 'false' });
  });

  test('an authentic verdict: the note on top, a lone PDF button, no details and no tabs', async () => {
    shell.handlers.generate_disclosures_for_entry = () =>
      disclosureSet('en', { verdict: 'likelyauthentic', platforms: [], authenticNote: 'No disclosure is needed.' });
    await open(entry({ analysis: { ...RESULT, verdict: 'likelyauthentic' } }));
    expect(body().firstElementChild?.textContent).toBe('No disclosure is needed.');
    expect(screen.getAllByRole('button', { name: 'Generate PDF report' })).toHaveLength(1);
    expect(body().textContent).not.toContain('Analysis details');
    expect(screen.queryByRole('button', { name: 'Instagram' })).toBeNull();
  });

  test('reveal in folder of a stamp entry reveals the copy and closes, even when revealing fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    shell.handlers.reveal_in_folder = () => {
      throw 'io error: gone';
    };
    await open(entry({ fileType: 'stamp', filePath: 'C:\\photos\\beach.stamped.jpg', analysis: null }));
    await click(button('Reveal in folder'));
    expect(shell.sent('reveal_in_folder')).toEqual([{ path: 'C:\\photos\\beach.stamped.jpg' }]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('view assessment closes the dialog, then switches to the check', async () => {
    const order: string[] = [];
    await open(entry({ fileType: 'assessment', analysis: null }));
    onClose.mockImplementation(() => order.push('close'));
    onViewAssessment.mockImplementation(() => order.push('assessment'));
    await click(button('View assessment'));
    expect(order).toEqual(['close', 'assessment']);
  });
});

describe('declarations', () => {
  test('header and declaration box follow the last of declarations with equal createdAt', async () => {
    shell.handlers.get_attestations_for_entry = () => [
      declaration({ id: 1, kind: 'confirm', reason: 'first', createdAt: 100 }),
      declaration({ id: 2, kind: 'correctToAuthentic', reason: 'shot on film', createdAt: 100 }),
      declaration({ id: 3, kind: 'correctToAi', reason: 'older', createdAt: 50 }),
    ];
    await open();
    const chips = [...header().querySelectorAll('.vchip4')].map((c) => c.textContent);
    expect(chips).toEqual(['Likely AI', 'Likely authentic']);
    expect(header().querySelector('.vchip4')?.getAttribute('title')).toBe('AI check: Likely AI');
    const box = screen.getByTestId('declaration-box');
    expect(box.textContent).toContain('Your declaration');
    expect(box.textContent).toContain('"shot on film"');
    // generated once on opening and again once the declarations were there
    expect(shell.sent('generate_disclosures_for_entry')).toHaveLength(2);
  });
});

describe('closing', () => {
  test('by the X, by Escape and by the backdrop, not by a click inside', async () => {
    await open();
    fireEvent.mouseDown(panel());
    fireEvent.click(panel());
    expect(onClose).not.toHaveBeenCalled();
    // a press inside the panel that ends on the backdrop is no click outside
    fireEvent.mouseDown(panel());
    fireEvent.click(screen.getByTestId('entry-dialog-backdrop'));
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(button('Close'));
    pressEscape();
    clickBackdrop();
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  test('clicks in the confirm-or-correct dialog do not count as outside; Escape closes through it', async () => {
    await open();
    await click(button('Confirm or correct this assessment'));
    const attest = screen.getByRole('dialog', { name: 'Confirm or correct this assessment' });
    fireEvent.mouseDown(attest.parentElement!);
    fireEvent.click(attest.parentElement!);
    fireEvent.click(within(attest).getByRole('button', { name: 'This assessment is correct' }));
    expect(onClose).not.toHaveBeenCalled();
    pressEscape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['the PDF button', async () => click(button('Generate PDF report'))],
    ['stamping', async () => click(button('Stamp this file'))],
    [
      'the confirm-or-correct dialog',
      async () => {
        await click(button('Confirm or correct this assessment'));
        await click(button('This assessment is correct'));
        await click(button('Sign and save'));
      },
    ],
  ])('while the identity modal of %s is shown, Escape and the backdrop do nothing', async (_, showModal) => {
    shell.handlers.identity_exists = () => false;
    await open();
    await showModal();
    expect(screen.getByTestId('identity-modal')).toBeTruthy();

    pressEscape();
    clickBackdrop();
    expect(onClose).not.toHaveBeenCalled();

    await click(button('identity done'));
    expect(screen.queryByTestId('identity-modal')).toBeNull();
    pressEscape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('disclosures', () => {
  test('a late reply for an earlier language does not replace the current one; the tab stays', async () => {
    delete shell.handlers.generate_disclosures_for_entry;
    await open();
    await act(async () => shell.take('generate_disclosures_for_entry').resolve(disclosureSet('en')));
    await click(button('YouTube'));
    expect(caption()).toBe('en caption for youtubeDescription');

    await act(async () => setLanguage('de'));
    await act(async () => setLanguage('fr'));
    const de = shell.take('generate_disclosures_for_entry');
    const fr = shell.take('generate_disclosures_for_entry');
    expect([de.args, fr.args]).toEqual([
      { entryId: 7, language: 'de' },
      { entryId: 7, language: 'fr' },
    ]);
    const generating = translateWith(dictionaries, 'fr', 'disclosure.generating');
    expect(body().textContent).toContain(generating);

    await act(async () => fr.resolve(disclosureSet('fr')));
    await flush();
    expect(caption()).toBe('fr caption for youtubeDescription');
    expect(body().textContent).not.toContain(generating);

    await act(async () => de.resolve(disclosureSet('de')));
    await flush();
    expect(caption()).toBe('fr caption for youtubeDescription');
    expect(button('YouTube').getAttribute('aria-pressed')).toBe('true');
  });

  test('a failed regeneration keeps the previous set and tells only the console', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    delete shell.handlers.generate_disclosures_for_entry;
    await open();
    await act(async () => shell.take('generate_disclosures_for_entry').resolve(disclosureSet('en')));
    await act(async () => setLanguage('de'));
    await act(async () => shell.take('generate_disclosures_for_entry').reject('internal error: template'));
    await flush();
    expect(caption()).toBe('en caption for instagramCaption');
    expect(logged).toHaveBeenCalledWith('Failed to generate disclosures:', 'internal error: template');
    expect(body().textContent).not.toContain(translateWith(dictionaries, 'de', 'disclosure.generating'));
  });
});

describe('copying', () => {
  const writeText = vi.fn<(text: string) => Promise<void>>();
  beforeEach(() => {
    writeText.mockReset();
    setClipboard(writeText);
  });
  afterEach(() => {
    removeClipboard();
  });

  test.each([
    ['the hash', () => screen.getByTitle(/^Click to copy:/), '01234567…', 'Copied!', '0123456789abcdef'.repeat(4)],
    ['the caption', () => screen.getByTestId('caption-block').querySelector('.ecap4-row button')!, 'Copy', 'Copied', 'en caption for instagramCaption'],
  ])('%s shows its copied label only after the write succeeded, for 2 s', async (_, target, before, after, copied) => {
    await open();
    let finish!: () => void;
    writeText.mockReturnValueOnce(new Promise<void>((resolve) => (finish = resolve)));
    await click(target());
    expect(writeText).toHaveBeenCalledWith(copied);
    expect(target().textContent).toBe(before);

    await act(async () => finish());
    await flush();
    expect(target().textContent).toBe(after);
    act(() => vi.advanceTimersByTime(1_999));
    expect(target().textContent).toBe(after);
    act(() => vi.advanceTimersByTime(1));
    expect(target().textContent).toBe(before);

    writeText.mockRejectedValueOnce(new Error('denied'));
    await click(target());
    expect(target().textContent).toBe(before);
  });
});

describe('PDF report button', () => {
  const pdf = () => button(/Generate PDF report|Generating…|Report saved/);
  const dotted = () => pdf().querySelector('.dot4') !== null;

  test('checking, generating, done for 3 s, then idle; the opener failing changes nothing', async () => {
    delete shell.handlers.identity_exists;
    shell.handlers['plugin:opener|open_path'] = () => {
      throw 'not permitted';
    };
    await open();
    await click(pdf());
    expect([pdf().textContent, pdf().disabled, dotted()]).toEqual(['Generate PDF report', true, true]);

    await act(async () => shell.take('identity_exists').resolve(true));
    await flush();
    expect([pdf().textContent, pdf().disabled, dotted()]).toEqual(['Generating…', true, true]);
    const report = shell.take('generate_pdf_report');
    expect(report.args).toEqual({ scope: { kind: 'singleEntry', entry_id: 7 }, language: 'en' });

    await act(async () => report.resolve('C:\\Users\\a\\Downloads\\beach-report.pdf'));
    await flush();
    expect([pdf().textContent, pdf().disabled, dotted()]).toEqual(['Report saved', true, false]);
    expect(shell.sent('plugin:opener|open_path')).toEqual([{ path: 'C:\\Users\\a\\Downloads\\beach-report.pdf' }]);

    act(() => vi.advanceTimersByTime(2_999));
    expect(pdf().textContent).toBe('Report saved');
    act(() => vi.advanceTimersByTime(1));
    expect([pdf().textContent, pdf().disabled]).toEqual(['Generate PDF report', false]);
  });

  test('without an identity the modal comes first; a failure shows the mapped text and the button is usable again', async () => {
    shell.handlers.identity_exists = () => false;
    await open();
    await click(pdf());
    expect(screen.getByTestId('identity-modal')).toBeTruthy();
    expect(shell.sent('generate_pdf_report')).toEqual([]);

    await click(button('identity done'));
    await act(async () => shell.take('generate_pdf_report').reject('io error: disk full'));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('A file could not be read or written. (disk full)');
    expect([pdf().textContent, pdf().disabled]).toEqual(['Generate PDF report', false]);

    await click(pdf());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('a failing identity check is shown the same way', async () => {
    shell.handlers.identity_exists = () => {
      throw 'database error: locked';
    };
    await open();
    await click(pdf());
    expect(screen.getByRole('alert').textContent).toBe('Your records on this device reported a problem. (locked)');
    expect(shell.sent('generate_pdf_report')).toEqual([]);
  });
});

describe('stamping', () => {
  test('a missing certificate is made first; the card names the new copy; a failure offers the button again', async () => {
    delete shell.handlers.certificate_exists;
    delete shell.handlers.stamp_audit_entry;
    await open();
    const section = () => screen.getByTestId('stamping');

    await click(button('Stamp this file'));
    expect(section().textContent).toBe('Preparing your identity...');
    await act(async () => shell.take('certificate_exists').resolve(false));
    await act(async () => shell.take('generate_certificate').resolve(null));
    await flush();
    expect(section().textContent).toBe('Stamping...');
    const stamp = shell.take('stamp_audit_entry');
    expect(stamp.args).toEqual({ entryId: 7 });
    await act(async () =>
      stamp.resolve({ outputPath: 'C:\\photos\\beach.stamped.jpg', auditEventId: 8, manifestSummary: { manifestId: 'm', embeddedAssertions: [], signatureAlgorithm: 'Ed25519' } }),
    );
    await flush();
    expect(section().textContent).toContain('The stamped copy was saved as beach.stamped.jpg in the same directory.');

    await click(within(section()).getByRole('button', { name: 'Reveal in folder' }));
    expect(shell.sent('reveal_in_folder')).toEqual([{ path: 'C:\\photos\\beach.stamped.jpg' }]);
    await click(within(section()).getByRole('button', { name: 'Dismiss' }));

    await click(button('Stamp this file'));
    await act(async () => shell.take('certificate_exists').resolve(true));
    await flush();
    await act(async () => shell.take('stamp_audit_entry').reject('file not found: C:\\photos\\beach.jpg'));
    await flush();
    expect(section().textContent).toContain('The file could not be stamped. File not found: C:\\photos\\beach.jpg');
    expect(button('Stamp this file')).toBeTruthy();
    expect(shell.sent('generate_certificate')).toHaveLength(1);
  });
});

describe('declaring from the entry dialog', () => {
  const created = declaration({ id: 55, kind: 'correctToAuthentic', reason: 'shot on film', createdAt: 1_800_000_000 });

  test.each([
    ['a file never stamped ends saved without an offer', false, null],
    ['a stamped file offers a re-stamp; Not now leads to saved', true, 'Not now'],
    ['a stamped file re-stamped with a new certificate', true, 'Re-stamp'],
  ])('%s', async (_, stamped, choice) => {
    shell.handlers.create_attestation = () => created;
    shell.handlers.check_has_stamp = () => stamped;
    shell.handlers.certificate_exists = () => false;
    shell.handlers.generate_certificate = () => null;
    shell.handlers.stamp_audit_entry = () => ({ outputPath: 'C:\\photos\\beach.stamped.jpg' });
    await open();

    await click(button('Confirm or correct this assessment'));
    await click(button('This is actually authentic'));
    fireEvent.change(screen.getByPlaceholderText('Optional'), { target: { value: '  shot on film ' } });
    await click(button('Sign and save'));

    expect(shell.sent('create_attestation')).toEqual([{ entryId: 7, kind: 'correctToAuthentic', reason: 'shot on film' }]);
    expect(onAttestationCreated).toHaveBeenCalledWith(created);
    expect(shell.sent('check_has_stamp')).toEqual([{ entryId: 7 }]);
    // the entry dialog behind shows the declaration and writes the captions again
    expect([...header().querySelectorAll('.vchip4')].map((c) => c.textContent)).toEqual(['Likely AI', 'Likely authentic']);
    expect(shell.sent('generate_disclosures_for_entry')).toHaveLength(2);

    const attest = () => screen.getByRole('dialog', { name: 'Confirm or correct this assessment' });
    const offer = 'This file was already stamped. Re-stamp to include your declaration?';
    expect(attest().textContent!.includes(offer)).toBe(stamped);
    if (choice) await click(within(attest()).getByRole('button', { name: choice }));

    expect(attest().textContent).toContain('Declaration saved and signed');
    expect(attest().textContent).not.toContain(offer);
    expect(shell.sent('generate_certificate')).toHaveLength(choice === 'Re-stamp' ? 1 : 0);
    expect(shell.sent('stamp_audit_entry')).toEqual(choice === 'Re-stamp' ? [{ entryId: 7 }] : []);

    // the full-width Close below, not the X
    await click(within(attest()).getAllByRole('button', { name: 'Close' })[1]);
    expect(screen.queryByRole('dialog', { name: 'Confirm or correct this assessment' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });
});
