import { useEffect, useRef, useState } from 'react';

import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { DocumentIcon } from '../icons';
import { useTrackedIdentityGate } from './modalTracker';
import { generatePdfReport } from './report';

export const REPORT_DONE_MS = 3_000;

type Phase = 'idle' | 'checking' | 'modal' | 'generating' | 'done' | 'error';

// Writes the signed PDF report of one entry, creating the identity first when there is none.
export function PdfReportButton({ entryId }: { entryId: number }) {
  const { translate: t, language } = useTranslation();
  const gate = useTrackedIdentityGate();
  const latest = useLatest();
  const [step, setStep] = useState<Phase>('idle');
  const [failure, setFailure] = useState<unknown>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const phase: Phase = gate.shown ? 'modal' : step;
  const busy = phase === 'checking' || phase === 'generating';

  const run = async () => {
    const token = latest.begin();
    clearTimeout(timer.current);
    setStep('checking');
    setFailure(null);
    try {
      if (!(await gate.ensure())) return;
      if (!latest.isLatest(token)) return;
      setStep('generating');
      await generatePdfReport({ kind: 'singleEntry', entryId }, language);
      if (!latest.isLatest(token)) return;
      setStep('done');
      timer.current = setTimeout(() => setStep('idle'), REPORT_DONE_MS);
    } catch (e) {
      if (!latest.isLatest(token)) return;
      setStep('error');
      setFailure(e);
    }
  };

  const label = phase === 'generating' ? 'reports.generatingState' : phase === 'done' ? 'reports.successToast' : 'reports.generatePdfButton';

  return (
    <div className="pdf4">
      <button type="button" className="ebtn4" disabled={busy || phase === 'done'} onClick={() => void run()}>
        <DocumentIcon />
        {busy && <span className="dot4" aria-hidden="true" />}
        {t(label)}
      </button>
      {phase === 'error' && (
        <p className="pdf4-err" role="alert">
          {errorText(failure, t)}
        </p>
      )}
      {gate.modal}
    </div>
  );
}
