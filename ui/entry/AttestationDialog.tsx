import { useId, useState, type SyntheticEvent } from 'react';
import { createPortal } from 'react-dom';

import {
  certificateExists,
  checkHasStamp,
  createAttestation,
  generateCertificate,
  stampAuditEntry,
  type Attestation,
  type AttestationKind,
  type AuditEntry,
} from '../api/commands';
import { errorMessage } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { cutReason, REASON_MAX } from '../workflow/flowModel';
import { XIcon } from '../icons';
import { useTrackedIdentityGate } from './modalTracker';
import { VerdictChip } from './verdicts';
import { ExplainToggle } from './ExplainToggle';

export interface AttestationDialogProps {
  entry: AuditEntry;
  onClose: () => void;
  onAttestationCreated: (attestation: Attestation) => void;
}

type Phase = 'selecting' | 'saving' | 'saved' | 'reStampOffer' | 'reStamping' | 'error';

const options: readonly { kind: AttestationKind; key: string }[] = [
  { kind: 'confirm', key: 'attestation.optionConfirm' },
  { kind: 'correctToAi', key: 'attestation.optionCorrectToAi' },
  { kind: 'correctToAuthentic', key: 'attestation.optionCorrectToAuthentic' },
  { kind: 'annotate', key: 'attestation.optionAnnotate' },
];

// Clicks here never count as clicks on the entry dialog's backdrop.
const keepInside = (e: SyntheticEvent) => e.stopPropagation();

function Busy({ text }: { text: string }) {
  return (
    <div className="ebusy4">
      <span className="dot4" aria-hidden="true" />
      {text}
    </div>
  );
}

// Confirms or corrects the check of one recorded entry in a signed declaration, and offers to
// stamp the file again when a stamped copy exists already.
export function AttestationDialog({ entry, onClose, onAttestationCreated }: AttestationDialogProps) {
  const { translate: t } = useTranslation();
  const gate = useTrackedIdentityGate();
  const latest = useLatest();
  const titleId = useId();
  const reasonId = useId();
  const [kind, setKind] = useState<AttestationKind | null>(null);
  const [reason, setReason] = useState('');
  const [phase, setPhase] = useState<Phase>('selecting');
  const [error, setError] = useState<string | null>(null);
  // The identity check (and its modal) is under way.
  const [checking, setChecking] = useState(false);

  const canSave = phase === 'selecting' && !checking && kind !== null && (kind !== 'annotate' || reason.trim() !== '');

  const fail = (e: unknown) => {
    setPhase('error');
    setError(errorMessage(e));
  };

  const save = async () => {
    if (!canSave || kind === null) return;
    // the declaration as it stands now, also after the identity modal
    const chosen = kind;
    const text = reason;
    const token = latest.begin();
    setChecking(true);
    try {
      const goOn = await gate.ensure();
      if (!latest.isLatest(token)) return;
      setChecking(false);
      if (!goOn) return;
    } catch (e) {
      if (!latest.isLatest(token)) return;
      setChecking(false);
      fail(e);
      return;
    }
    setPhase('saving');
    setError(null);
    try {
      const created = await createAttestation(entry.id, chosen, text);
      // saved: the entry dialog and the Records view learn of it even if this dialog is gone
      onAttestationCreated(created);
      const stamped = await checkHasStamp(entry.id);
      if (latest.isLatest(token)) setPhase(stamped ? 'reStampOffer' : 'saved');
    } catch (e) {
      if (latest.isLatest(token)) fail(e);
    }
  };

  const reStamp = async () => {
    const token = latest.begin();
    setPhase('reStamping');
    try {
      if (!(await certificateExists())) await generateCertificate();
      await stampAuditEntry(entry.id);
      if (latest.isLatest(token)) setPhase('saved');
    } catch (e) {
      if (latest.isLatest(token)) fail(e);
    }
  };

  const required = kind === 'annotate';
  const savedBox = <div className="ebox4 ebox4-ok">{t('attestation.savedConfirm')}</div>;
  const closeButton = (
    <button type="button" className="ebtn4 ebtn4-wide" onClick={onClose}>
      {t('common.close')}
    </button>
  );

  return createPortal(
    <div className="edlg4-backdrop edlg4-top" onClick={keepInside} onMouseDown={keepInside} onPointerDown={keepInside}>
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="edlg4-panel edlg4-narrow">
        <header className="edlg4-head">
          <h2 id={titleId} className="edlg4-title">
            {t('attestation.flowTitle')}
          </h2>
          <button type="button" className="eicon4" aria-label={t('common.close')} onClick={onClose}>
            <XIcon />
          </button>
        </header>

        <div className="edlg4-body">
          <div className="erow4">
            <span className="elabel4">{t('attestation.modelSaysLabel')}</span>
            <VerdictChip verdict={entry.analysis?.verdict ?? 'inconclusive'} />
          </div>

          {phase === 'selecting' && (
            <>
              <div className="eopts4">
                {options.map((o) => (
                  <button
                    key={o.kind}
                    type="button"
                    className={kind === o.kind ? 'eopt4 on' : 'eopt4'}
                    aria-pressed={kind === o.kind}
                    onClick={() => setKind(o.kind)}
                  >
                    {t(o.key)}
                  </button>
                ))}
              </div>
              {kind !== null && (
                <div className="ereason4">
                  <label htmlFor={reasonId} className="esoft4">
                    {t(required ? 'attestation.reasonLabelRequired' : 'attestation.reasonLabelOptional')}
                  </label>
                  <textarea
                    id={reasonId}
                    rows={3}
                    value={reason}
                    placeholder={required ? undefined : t('workflow.optionalLabel')}
                    onChange={(e) => setReason(cutReason(e.target.value))}
                  />
                  <div className="ecount4">
                    {reason.length}/{REASON_MAX}
                  </div>
                </div>
              )}
              <ExplainToggle label={t('attestation.whyAttest')} body={t('attestation.whyAttestBody')} />
              {kind !== null && (
                <button type="button" className="ebtn4 ebtn4-main ebtn4-wide" disabled={!canSave} onClick={() => void save()}>
                  {t('attestation.signSaveButton')}
                </button>
              )}
            </>
          )}

          {phase === 'saving' && <Busy text={t('attestation.saving')} />}

          {phase === 'saved' && savedBox}

          {phase === 'reStampOffer' && (
            <>
              {savedBox}
              <div className="ebox4">
                <p className="esoft4">{t('attestation.reStampPrompt')}</p>
                <div className="ebtns4">
                  <button type="button" className="ebtn4 ebtn4-main" onClick={() => void reStamp()}>
                    {t('attestation.reStampButton')}
                  </button>
                  <button type="button" className="ebtn4" onClick={() => setPhase('saved')}>
                    {t('attestation.reStampDismiss')}
                  </button>
                </div>
              </div>
            </>
          )}

          {phase === 'reStamping' && <Busy text={t('stamping.stampingInProgress')} />}

          {phase === 'error' && error !== null && (
            <p className="eerr4" role="alert">
              {error}
            </p>
          )}

          {(phase === 'saved' || phase === 'reStampOffer') && closeButton}
        </div>
      </div>
      {gate.modal}
    </div>,
    document.body,
  );
}
