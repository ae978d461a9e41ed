import { useState, type ChangeEvent, type MouseEvent, type SyntheticEvent } from 'react';

import { workflowSubmitAttestation, type AttestationKind, type WorkflowState } from '../api/commands';
import { errorMessage } from '../api/errors';
import { useLatest } from '../api/latest';
import { useIdentityGate } from '../identity/identityGate';
import { useTranslation } from '../i18n/TranslationProvider';
import { attestationOptions, cutReason, REASON_MAX, verdictLook } from './flowModel';
import { WhyToggle } from './WhyToggle';

export interface ConfirmStepProps {
  wfState: WorkflowState;
  onComplete: (next: WorkflowState) => void;
}

type Status = 'selecting' | 'saving' | 'error';

interface Declaration {
  kind: AttestationKind;
  reason: string;
}

// The reason panel: forced open for an annotation or while it holds text.
function ReasonPanel({ kind, reason, onReason }: { kind: AttestationKind; reason: string; onReason: (text: string) => void }) {
  const { translate: t } = useTranslation();
  const required = kind === 'annotate';
  const forced = required || reason !== '';
  const [userOpen, setUserOpen] = useState(false);

  const onSummary = (e: MouseEvent) => {
    if (forced) e.preventDefault();
  };
  const onToggle = (e: SyntheticEvent<HTMLDetailsElement>) => {
    if (!forced) setUserOpen(e.currentTarget.open);
  };
  const onChange = (e: ChangeEvent<HTMLTextAreaElement>) => {
    const text = cutReason(e.target.value);
    if (text === '' && !required) setUserOpen(false);
    onReason(text);
  };

  return (
    <details className="note4" open={forced || userOpen} onToggle={onToggle}>
      <summary onClick={onSummary}>{t(required ? 'workflow.reasonRequired' : 'workflow.reasonOptional')}</summary>
      <textarea
        rows={3}
        value={reason}
        placeholder={required ? undefined : t('workflow.optionalLabel')}
        aria-label={t(required ? 'workflow.reasonRequired' : 'workflow.reasonOptional')}
        onChange={onChange}
      />
      <div className="note4-count">
        {reason.length}/{REASON_MAX}
      </div>
    </details>
  );
}

// The declaration: confirm or correct the check's result, or annotate it, then sign it.
export function ConfirmStep({ wfState, onComplete }: ConfirmStepProps) {
  const { translate: t } = useTranslation();
  const [kind, setKind] = useState<AttestationKind>('confirm');
  const [reason, setReason] = useState('');
  const [status, setStatus] = useState<Status>('selecting');
  const [error, setError] = useState<string | null>(null);
  // The identity check or the modal is under way; the button waits for it.
  const [checking, setChecking] = useState(false);
  const identity = useIdentityGate();
  const latest = useLatest();

  const failed = wfState.analysisFailed;
  const look = verdictLook(wfState.analysisVerdict) ?? verdictLook('inconclusive')!;
  const options = attestationOptions.filter((o) => o.kind !== 'confirm' || !failed);
  const canSubmit = status === 'selecting' && !checking && (kind !== 'annotate' || reason.trim() !== '');

  const fail = (e: unknown) => {
    setChecking(false);
    setStatus('error');
    setError(errorMessage(e));
  };

  const send = (d: Declaration) => {
    setChecking(false);
    setStatus('saving');
    setError(null);
    const token = latest.begin();
    const trimmed = d.reason.trim();
    workflowSubmitAttestation(wfState.workflowId, d.kind, trimmed === '' ? null : trimmed).then(
      (next) => {
        if (latest.isLatest(token)) onComplete(next);
      },
      (e: unknown) => {
        if (latest.isLatest(token)) fail(e);
      },
    );
  };

  const submit = async () => {
    if (!canSubmit) return;
    // The declaration as it stands now, also when the identity modal comes first.
    const declaration: Declaration = { kind, reason };
    setChecking(true);
    let goOn: boolean;
    try {
      goOn = await identity.ensure();
    } catch (e) {
      fail(e);
      return;
    }
    if (goOn) send(declaration);
  };

  const choose = (next: AttestationKind) => setKind(next);

  return (
    <div className="confirm4 attest4">
      <div className="hd4">
        <h2 className="title4">{t('workflow.confirmHeading')}</h2>
        <p className="sub4">{t('workflow.confirmSubtitle')}</p>
      </div>

      <div className="mpanel4">
        <span className="mpanel4-label">{t('attestation.modelSaysLabel')}</span>
        {failed ? (
          <em className="mpanel4-none">{t('workflow.attestIncomplete')}</em>
        ) : (
          <span className="chip4" data-verdict={wfState.analysisVerdict ?? 'inconclusive'}>
            {t(look.labelKey)}
          </span>
        )}
      </div>

      <div className="opts4">
        {options.map((o) => (
          <button
            key={o.kind}
            type="button"
            className={kind === o.kind ? 'opt4 on' : 'opt4'}
            aria-pressed={kind === o.kind}
            aria-labelledby={`opt-${o.kind}-t`}
            aria-describedby={`opt-${o.kind}-d`}
            onClick={() => choose(o.kind)}
          >
            <span className="rd" aria-hidden="true" />
            <span className="opt4-text">
              <b id={`opt-${o.kind}-t`}>{t(o.titleKey)}</b>
              <small id={`opt-${o.kind}-d`}>{t(o.subKey, { what: t(look.classKey) })}</small>
            </span>
          </button>
        ))}
      </div>

      {/* Switching to or from an annotation builds the panel anew. */}
      <ReasonPanel key={kind === 'annotate' ? 'required' : 'optional'} kind={kind} reason={reason} onReason={setReason} />

      <WhyToggle label={t('attestation.whyAttest')} body={t('attestation.whyAttestBody')} />

      {status === 'saving' && (
        <div className="saving4">
          <span className="dot4" aria-hidden="true" />
          {t('workflow.signing')}
        </div>
      )}
      {status === 'error' && error !== null && (
        <div className="err4" role="alert">
          {error}
        </div>
      )}

      <div className="navr4">
        <button type="button" className="btn4 acc" disabled={!canSubmit} onClick={() => void submit()}>
          {t(failed ? 'workflow.attestAnyway' : 'workflow.confirmButton')}
        </button>
      </div>

      {identity.modal}
    </div>
  );
}
