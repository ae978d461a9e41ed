import { useRef, useState } from 'react';

import { workflowSkipStamp, workflowStamp, type EffectiveVerdict, type WorkflowState } from '../api/commands';
import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { EmblemCanvas } from '../emblem';
import { useTranslation } from '../i18n/TranslationProvider';
import type { Translate } from '../i18n/translate';
import { groupHex, useEntryFacts } from './entryFacts';
import { verdictLook } from './flowModel';
import './laterSteps.css';
import { WhyToggle } from './WhyToggle';

type Status = 'idle' | 'stamping' | 'error';

export interface StampStepProps {
  wfState: WorkflowState;
  onComplete: (next: WorkflowState) => void;
}

// The declaration line of the summary: the declared verdict's class word, or none declared.
export function declarationLine(verdict: EffectiveVerdict | null, t: Translate): string {
  if (!verdict || verdict.source === 'model') return t('workflow.sumNoDeclaration');
  const classKey = verdictLook(verdict.human)?.classKey ?? 'workflow.classInconclusive';
  return t('workflow.sumDeclared', { what: t(classKey) });
}

// What a stamp will hold, then stamp a copy of the file or skip.
export function StampStep({ wfState, onComplete }: StampStepProps) {
  const { translate: t } = useTranslation();
  const [status, setStatus] = useState<Status>('idle');
  const [error, setError] = useState('');
  const facts = useEntryFacts(wfState.auditEntryId);
  const latest = useLatest();
  // One command at a time: a second press while one is out is ignored.
  const sending = useRef(false);

  const run = (command: (workflowId: string) => Promise<WorkflowState>, before?: () => void) => {
    if (sending.current) return;
    sending.current = true;
    before?.();
    const token = latest.begin();
    command(wfState.workflowId).then(
      (state) => {
        sending.current = false;
        if (latest.isLatest(token)) onComplete(state);
      },
      (e: unknown) => {
        sending.current = false;
        if (!latest.isLatest(token)) return;
        // A failed skip is shown like a failed stamp, from idle as from the error panel.
        setError(errorText(e, t));
        setStatus('error');
      },
    );
  };

  // A stamp that fails inside the back end still comes back as a state; the ready screen says so.
  const stamp = () =>
    run(workflowStamp, () => {
      setStatus('stamping');
      setError('');
    });
  const skip = () => run(workflowSkipStamp);

  const stamping = status === 'stamping';

  return (
    <div className="confirm4 stamp4">
      <div className="hd4">
        <h2 className="title4">{t('workflow.stampHeading')}</h2>
        <p className="sub4">{t('workflow.stampSubtitle')}</p>
        <WhyToggle label={t('stamping.whatIsStamping')} body={t('stamping.whatIsStampingBody')} />
      </div>

      <dl className="sum4" data-testid="stamp-summary">
        <div>
          <dt>{t('workflow.sumDeclaration')}</dt>
          <dd>{declarationLine(wfState.effectiveVerdict, t)}</dd>
        </div>
        <div>
          <dt>{t('workflow.sumFingerprint')}</dt>
          <dd className="mono">{facts.fingerprint ? `sha256 ${groupHex(facts.fingerprint)}` : '…'}</dd>
        </div>
        <div>
          <dt>{t('workflow.sumTime')}</dt>
          <dd>{facts.time ?? '…'}</dd>
        </div>
        <div>
          <dt>{t('workflow.sumPublicKey')}</dt>
          <dd className={facts.publicKey ? 'mono' : undefined}>
            {facts.publicKey ? `ed25519 ${groupHex(facts.publicKey)}` : t('workflow.sumKeyLater')}
          </dd>
        </div>
      </dl>

      {stamping && (
        <div className="stamp4-busy">
          <EmblemCanvas state="lumeting" size={112} />
          <span>{t('workflow.stampInProgress')}</span>
        </div>
      )}

      {status === 'error' ? (
        <div className="stamp4-err">
          <div className="dang4" role="alert">
            {t('workflow.stampFailed')} {error}
          </div>
          <div className="stamp4-btns">
            <button type="button" className="btn4 sec" onClick={() => setStatus('idle')}>
              {t('workflow.stampRetry')}
            </button>
            <button type="button" className="btn4 sec" onClick={skip}>
              {t('workflow.stampSkipAnyway')}
            </button>
          </div>
        </div>
      ) : (
        <div className="stamp4-acts">
          <button type="button" className="btn4 acc" disabled={stamping} onClick={stamp}>
            {t(stamping ? 'workflow.stampInProgress' : 'workflow.stampButton')}
          </button>
          <button type="button" className="linkl4" disabled={stamping} onClick={skip}>
            {t('workflow.stampSkip')}
          </button>
          <p className="stamp4-note">{t('workflow.stampSkipNote')}</p>
        </div>
      )}
    </div>
  );
}
