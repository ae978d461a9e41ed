import { useState } from 'react';

import { certificateExists, generateCertificate, revealInFolder, stampAuditEntry, type StampResult } from '../api/commands';
import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { fileNameOf } from '../workflow/flowModel';
import { XIcon } from '../icons';
import { StampIcon } from './icons';
import { useTrackedIdentityGate } from './modalTracker';
import { ExplainToggle } from './ExplainToggle';

export type StampState = 'idle' | 'generatingCert' | 'stamping' | 'success' | 'error';

function reveal(path: string) {
  revealInFolder(path).catch((e: unknown) => console.error('Failed to reveal in folder:', e));
}

// A stamp entry: where the stamped copy lies.
export function StampedEntryPanel({ filePath, onClose }: { filePath: string; onClose: () => void }) {
  const { translate: t } = useTranslation();
  return (
    <div className="estack4">
      <h3 className="ehead4">{t('stamping.stampedEntry')}</h3>
      <p className="esoft4">{t('stamping.stampedEntryBody')}</p>
      <div className="ebox4">
        <span className="elabel4">{t('stamping.stampedEntry')}</span>
        <span className="mono4e ebreak4">{fileNameOf(filePath)}</span>
      </div>
      <div>
        <button
          type="button"
          className="ebtn4"
          onClick={() => {
            reveal(filePath);
            onClose();
          }}
        >
          {t('stamping.revealInFolder')}
        </button>
      </div>
    </div>
  );
}

function StampResultCard({ result, onDismiss }: { result: StampResult; onDismiss: () => void }) {
  const { translate: t } = useTranslation();
  return (
    <div className="ebox4 ebox4-ok" data-testid="stamp-result">
      <div className="ebox4-title">
        <b>{t('stamping.resultTitle')}</b>
        <button type="button" className="eicon4" aria-label={t('common.dismiss')} onClick={onDismiss}>
          <XIcon size={14} />
        </button>
      </div>
      <p className="esoft4">{t('stamping.resultBody', { filename: fileNameOf(result.outputPath) })}</p>
      <div>
        <button type="button" className="ebtn4" onClick={() => reveal(result.outputPath)}>
          {t('stamping.revealInFolder')}
        </button>
      </div>
    </div>
  );
}

// Stamping a copy of an analysed entry's file, from the entry dialog.
export function StampingSection({ entryId }: { entryId: number }) {
  const { translate: t } = useTranslation();
  const gate = useTrackedIdentityGate();
  const latest = useLatest();
  const [state, setState] = useState<StampState>('idle');
  const [result, setResult] = useState<StampResult | null>(null);
  const [failure, setFailure] = useState<unknown>(null);

  const stamp = async () => {
    const token = latest.begin();
    setState('generatingCert');
    setFailure(null);
    try {
      if (!(await gate.ensure()) || !latest.isLatest(token)) return;
      if (!(await certificateExists())) {
        if (!latest.isLatest(token)) return;
        setState('generatingCert');
        await generateCertificate();
      }
      if (!latest.isLatest(token)) return;
      setState('stamping');
      const reply = await stampAuditEntry(entryId);
      if (!latest.isLatest(token)) return;
      setResult(reply);
      setState('success');
    } catch (e) {
      if (!latest.isLatest(token)) return;
      setFailure(e);
      setState('error');
    }
  };

  const dismiss = () => {
    setResult(null);
    setState('idle');
  };

  let body;
  if (state === 'success' && result !== null) {
    body = <StampResultCard result={result} onDismiss={dismiss} />;
  } else if (state === 'generatingCert' || state === 'stamping') {
    body = (
      <div className="ebusy4">
        <span className="dot4" aria-hidden="true" />
        {t(state === 'generatingCert' ? 'stamping.generatingCertificate' : 'stamping.stampingInProgress')}
      </div>
    );
  } else {
    body = (
      <>
        <div>
          <button type="button" className="ebtn4 ebtn4-main" onClick={() => void stamp()}>
            <StampIcon />
            {t('stamping.buttonLabel')}
          </button>
        </div>
        <ExplainToggle label={t('stamping.whatIsStamping')} body={t('stamping.whatIsStampingBody')} />
        {state === 'error' && (
          <p className="eerr4" role="alert">
            {t('stamping.errorBodyGeneric', { reason: errorText(failure, t) })}
          </p>
        )}
      </>
    );
  }

  return (
    <section className="estack4" data-testid="stamping">
      {body}
      {gate.modal}
    </section>
  );
}
