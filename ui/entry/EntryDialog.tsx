import { useCallback, useEffect, useId, useRef, useState, type MouseEvent } from 'react';

import {
  generateDisclosuresForEntry,
  getAttestationsForEntry,
  type Attestation,
  type AuditEntry,
  type DisclosurePlatform,
  type DisclosureSet,
  type PlatformDisclosure,
} from '../api/commands';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { PublishBlock } from '../publish/PublishBlock';
import { localizedEntryName } from '../records/recordsModel';
import { PlatformTabs, SpokenLine } from '../workflow/DiscloseStep';
import { ReliabilityLink } from '../workflow/ReliabilityLink';
import { AnalysisDetails } from './AnalysisDetails';
import { AttestationDialog } from './AttestationDialog';
import { CopyCaptionButton, HashCopyButton } from './CopyButtons';
import { XIcon } from '../icons';
import { ModalTrackerContext } from './modalTracker';
import { PdfReportButton } from './PdfReportButton';
import { StampedEntryPanel, StampingSection } from './Stamping';
import { humanVerdictOf, latestDeclaration, VerdictChip, VerdictComparison } from './verdicts';

import './entry.css';
import { ExplainToggle } from './ExplainToggle';

export interface EntryDialogProps {
  entry: AuditEntry;
  onClose: () => void;
  onViewAssessment: () => void;
  onAttestationCreated: (attestation: Attestation) => void;
}

export type EntryVariant = 'stamp' | 'assessment' | 'pending' | 'analysed';

export function entryVariant(entry: Pick<AuditEntry, 'fileType' | 'analysis'>): EntryVariant {
  if (entry.fileType === 'stamp') return 'stamp';
  if (entry.fileType === 'assessment') return 'assessment';
  return entry.analysis ? 'analysed' : 'pending';
}

// A reload of the declarations keeps any made here that the reply does not hold yet.
function mergeDeclarations(loaded: Attestation[], held: Attestation[]): Attestation[] {
  const ids = new Set(loaded.map((a) => a.id));
  return [...loaded, ...held.filter((a) => !ids.has(a.id))];
}

function CaptionBlock({ item, entryId }: { item: PlatformDisclosure; entryId: number }) {
  const { translate: t } = useTranslation();
  return (
    <div className="estack4" data-testid="caption-block">
      <div className="ecap4 selectable">{item.captionText}</div>
      {item.spoken && <SpokenLine text={item.spoken} />}
      <div className="ecap4-row">
        <div className="ebtns4">
          <CopyCaptionButton text={item.captionText} />
          <PdfReportButton entryId={entryId} />
        </div>
        <span className="ecount4">{t('disclosure.charCount', { count: item.characterCount })}</span>
      </div>
      <ExplainToggle label={t('disclosure.whyLabel')} body={item.explanation} />
    </div>
  );
}

interface AnalysedBodyProps {
  entry: AuditEntry;
  declarations: Attestation[];
  onDeclared: (attestation: Attestation) => void;
}

function AnalysedBody({ entry, declarations, onDeclared }: AnalysedBodyProps) {
  const { translate: t, language } = useTranslation();
  const analysis = entry.analysis!;
  const [disclosures, setDisclosures] = useState<DisclosureSet | null>(null);
  const [platform, setPlatform] = useState<DisclosurePlatform>('instagramCaption');
  const [generating, setGenerating] = useState(false);
  const [attesting, setAttesting] = useState(false);
  const disclosuresLatest = useLatest();

  // Again for every new declaration and every language; only the latest request's reply counts.
  const declarationCount = declarations.length;
  useEffect(() => {
    const token = disclosuresLatest.begin();
    setGenerating(true);
    generateDisclosuresForEntry(entry.id, language).then(
      (set) => {
        if (!disclosuresLatest.isLatest(token)) return;
        setDisclosures(set);
        setGenerating(false);
      },
      (e: unknown) => {
        console.error('Failed to generate disclosures:', e);
        if (disclosuresLatest.isLatest(token)) setGenerating(false);
      },
    );
  }, [entry.id, entry.analysis, language, declarationCount, disclosuresLatest]);

  const latest = latestDeclaration(declarations);
  const note = disclosures?.authenticNote;
  const platforms = disclosures?.platforms ?? [];
  const item = platforms.find((p) => p.platform === platform);

  return (
    <>
      {note && <p className="esoft4">{note}</p>}
      <div>
        <ReliabilityLink />
      </div>
      {latest && (
        <div className="ebox4" data-testid="declaration-box">
          <VerdictComparison model={analysis.verdict} declared={humanVerdictOf(latest, analysis.verdict)} />
          {latest.reason && <p className="ereason4-quote">"{latest.reason}"</p>}
        </div>
      )}
      <div className="ebox4">
        <p className="esoft4">{t('attestation.prompt')}</p>
        <div>
          <button type="button" className="ebtn4 ebtn4-main" onClick={() => setAttesting(true)}>
            {t('attestation.openButton')}
          </button>
        </div>
      </div>
      {platforms.length > 0 && (
        <>
          <h3 className="ehead4">{t('audit.analysisDetails')}</h3>
          <div className="erow4">
            <span className="elabel4">{t('audit.columns.hash')}</span>
            <HashCopyButton hash={entry.sha256} />
          </div>
          <AnalysisDetails analysis={analysis} />
          <hr className="ediv4" />
          <h3 className="ehead4">{t('disclosure.platform')}</h3>
          <PlatformTabs selected={platform} onChange={setPlatform} />
          {item && <CaptionBlock item={item} entryId={entry.id} />}
        </>
      )}
      {note && (
        <div>
          <PdfReportButton entryId={entry.id} />
        </div>
      )}
      {generating && (
        <div className="ebusy4">
          <span className="dot4" aria-hidden="true" />
          {t('disclosure.generating')}
        </div>
      )}
      <StampingSection entryId={entry.id} />
      <PublishBlock entryId={entry.id} />
      {attesting && <AttestationDialog entry={entry} onClose={() => setAttesting(false)} onAttestationCreated={onDeclared} />}
    </>
  );
}

// One entry's dialog content; built afresh for every entry id.
function EntryPanel({ entry, onClose, onViewAssessment, onAttestationCreated }: EntryDialogProps) {
  const { translate: t } = useTranslation();
  const titleId = useId();
  const variant = entryVariant(entry);
  const [declarations, setDeclarations] = useState<Attestation[]>([]);
  const declarationsLatest = useLatest();

  useEffect(() => {
    if (variant !== 'analysed') return;
    const token = declarationsLatest.begin();
    getAttestationsForEntry(entry.id).then(
      (list) => {
        if (declarationsLatest.isLatest(token)) setDeclarations((held) => mergeDeclarations(list, held));
      },
      (e: unknown) => console.error('Failed to load attestations:', e),
    );
  }, [variant, entry.id, entry.analysis, declarationsLatest]);

  const declared = (attestation: Attestation) => {
    setDeclarations((held) => [...held, attestation]);
    onAttestationCreated(attestation);
  };

  const latest = latestDeclaration(declarations);
  const analysis = entry.analysis;

  let body;
  switch (variant) {
    case 'stamp':
      body = <StampedEntryPanel filePath={entry.filePath} onClose={onClose} />;
      break;
    case 'assessment':
      body = (
        <>
          <p className="esoft4">{t('disclosure.notApplicable')}</p>
          <div>
            <button
              type="button"
              className="ebtn4 ebtn4-main"
              onClick={() => {
                onClose();
                onViewAssessment();
              }}
            >
              {t('disclosure.viewAssessment')}
            </button>
          </div>
        </>
      );
      break;
    case 'pending':
      body = <p className="esoft4">{t('disclosure.analysisPending')}</p>;
      break;
    case 'analysed':
      body = <AnalysedBody entry={entry} declarations={declarations} onDeclared={declared} />;
      break;
  }

  return (
    <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="edlg4-panel" data-variant={variant}>
      <header className="edlg4-head">
        <div className="edlg4-name">
          <span className="elabel4">{t('disclosure.title')}</span>
          <h2 id={titleId} className="edlg4-title" title={entry.fileName}>
            {localizedEntryName(entry.fileName, t)}
          </h2>
        </div>
        <div className="edlg4-side">
          {analysis && latest && (
            <VerdictComparison compact model={analysis.verdict} declared={humanVerdictOf(latest, analysis.verdict)} />
          )}
          {analysis && !latest && <VerdictChip verdict={analysis.verdict} />}
          <button type="button" className="eicon4" aria-label={t('disclosure.close')} onClick={onClose}>
            <XIcon />
          </button>
        </div>
      </header>
      <div className="edlg4-body">{body}</div>
    </div>
  );
}

// The dialog over the whole window for one log entry. It closes by its X, by Escape and by a
// click on the backdrop, but neither of the last two while an identity modal of it is shown.
export function EntryDialog(props: EntryDialogProps) {
  const openModals = useRef(0);
  const track = useCallback((open: boolean) => {
    openModals.current += open ? 1 : -1;
  }, []);
  const close = useRef(props.onClose);
  close.current = props.onClose;
  // a press that started on the backdrop; a drag out of the panel is no click outside
  const pressedOnBackdrop = useRef(false);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && openModals.current === 0) close.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const onMouseDown = (e: MouseEvent) => {
    pressedOnBackdrop.current = e.target === e.currentTarget;
  };
  const onClick = (e: MouseEvent) => {
    const outside = pressedOnBackdrop.current && e.target === e.currentTarget;
    pressedOnBackdrop.current = false;
    if (outside && openModals.current === 0) close.current();
  };

  return (
    <ModalTrackerContext.Provider value={track}>
      <div className="edlg4-backdrop" data-testid="entry-dialog-backdrop" onMouseDown={onMouseDown} onClick={onClick}>
        <EntryPanel key={props.entry.id} {...props} />
      </div>
    </ModalTrackerContext.Provider>
  );
}
