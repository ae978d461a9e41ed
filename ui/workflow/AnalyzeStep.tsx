import type { WorkflowState } from '../api/commands';
import { EmblemCanvas } from '../emblem';
import { useTranslation } from '../i18n/TranslationProvider';
import { SetupPanel } from '../setup/SetupPanel';
import { analysisNotSetUp, fileNameOf, verdictLook } from './flowModel';
import { ReliabilityLink } from './ReliabilityLink';
import { DocumentIcon } from '../icons';

export interface AnalyzeStepProps {
  isLoading: boolean;
  wfState: WorkflowState | null;
  filePath: string;
  startFailed: boolean;
  onAttestAnyway: () => void;
  onNext: () => void;
}

// Progress while the file is analysed, then the result or why there is none.
export function AnalyzeStep({ isLoading, wfState, filePath, startFailed, onAttestAnyway, onNext }: AnalyzeStepProps) {
  const { translate: t } = useTranslation();
  const name = fileNameOf(filePath);

  if (isLoading) {
    return (
      <div className="scan4">
        <EmblemCanvas state="lumeting" size={132} />
        <p className="scan4-text">{t('workflow.analyzeInProgress')}</p>
        <p className="mono4 fn4" title={name}>
          {name}
        </p>
      </div>
    );
  }

  if (startFailed) {
    return (
      <div className="fail4" role="alert">
        <p>{t('workflow.startFailed')}</p>
        <p className="mono4 fn4" title={name}>
          {name}
        </p>
      </div>
    );
  }

  if (!wfState) return null;

  if (wfState.analysisFailed) {
    const notSetUp = analysisNotSetUp(wfState);
    return (
      <div className="afail4">
        <div className="afail4-tile">
          <DocumentIcon size={22} strokeWidth={1.6} rounded={false} />
        </div>
        <p>{t(notSetUp ? 'workflow.analyzeNoModel' : 'workflow.analyzeFailed')}</p>
        <p className="mono4 fn4" title={name}>
          {name}
        </p>
        {notSetUp && <SetupPanel variant="inline" />}
        <div className="actionbar4">
          <button type="button" className="btn4 acc" onClick={onAttestAnyway}>
            {t('workflow.attestAnyway')}
          </button>
        </div>
      </div>
    );
  }

  const verdict = wfState.analysisVerdict;
  const look = verdictLook(verdict);
  const hint = t('workflow.checkIsHint');
  return (
    <div className="analyze4" data-verdict={verdict ?? 'none'}>
      <div className="analyze4-mark">
        <svg viewBox="0 0 100 100" aria-hidden="true">
          <circle cx="50" cy="50" r="48" fill="none" stroke="var(--m-acc)" strokeWidth="0.8" strokeDasharray="2 4" opacity="0.7" />
        </svg>
        <EmblemCanvas state="lumeted" size={132} />
      </div>
      <div className="mono4 analyze4-label">{t('workflow.analyzeLabel')}</div>
      {look && <div className="verdict4">{t(look.labelKey)}</div>}
      {look && look.gauge !== null && (
        <>
          <div className="scale4" aria-hidden="true">
            {[0, 1, 2, 3, 4].map((i) => (
              <i key={i} className={i === look.gauge ? 'on' : undefined} />
            ))}
          </div>
          <div className="scl4" aria-hidden="true">
            <span>{t('verdict.likelyAuthentic')}</span>
            <span>{t('verdict.inconclusive')}</span>
            <span>{t('verdict.likelyAi')}</span>
          </div>
        </>
      )}
      {hint !== '' && <div className="hintl4">{hint}</div>}
      <ReliabilityLink />
      <div className="model4">{wfState.analysisModel ?? ''}</div>
      <div className="actionbar4">
        <button type="button" className="btn4 acc" onClick={onNext}>
          {t('workflow.discloseNext')}
        </button>
      </div>
    </div>
  );
}
