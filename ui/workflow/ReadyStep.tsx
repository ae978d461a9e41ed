import { revealInFolder, type StepStatus, type WorkflowState } from '../api/commands';
import { EmblemCanvas } from '../emblem';
import { useTranslation } from '../i18n/TranslationProvider';
import { PublishBlock } from '../publish/PublishBlock';
import { useCopied } from '../api/clipboard';
import { groupHex, useEntryFacts } from './entryFacts';
import { fileNameOf } from './flowModel';
import './laterSteps.css';
import { CheckIcon, LineIcon } from '../icons';

export interface ReadyStepProps {
  wfState: WorkflowState;
  onStartAnother: () => void;
  queueRemaining: number;
  onNextInQueue?: () => void;
}

// Why there is no stamped copy: the key of the text and its tone.
export function noStampText(stamp: StepStatus | undefined): { key: string; tone: 'warm' | 'muted' } {
  if (stamp?.state === 'failed') {
    return {
      key: stamp.reason.toLowerCase().includes('unsupported') ? 'workflow.stampUnsupported' : 'workflow.stampFailed',
      tone: 'warm',
    };
  }
  return { key: 'workflow.stampSkipped', tone: 'muted' };
}

// The caption of the recorded platform ("generic" when none is recorded), or "".
export function readyCaption(state: WorkflowState): string {
  const platform = state.selectedPlatform ?? 'generic';
  return state.disclosureSet?.platforms.find((p) => p.platform === platform)?.captionText ?? '';
}

function FolderIcon() {
  return (
    <LineIcon size={14} rounded={false}>
      <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7Z" />
    </LineIcon>
  );
}

function RefreshIcon() {
  return (
    <LineIcon size={16} rounded={false}>
      <path d="M20 11a8 8 0 0 0-14.9-3.5M4 4v4h4M4 13a8 8 0 0 0 14.9 3.5M20 20v-4h-4" />
    </LineIcon>
  );
}

function CopyLink({ text }: { text: string }) {
  const { translate: t } = useTranslation();
  const { copied, copy } = useCopied();
  return (
    <button type="button" className="linkl4 kv4-act" onClick={() => copy(text)}>
      {copied && <CheckIcon size={15} rounded={false} />}
      {t(copied ? 'workflow.captionCopied' : 'workflow.copyShort')}
    </button>
  );
}

// The outcome of the flow for one file, with publishing, the next queued file and a fresh start.
export function ReadyStep({ wfState, onStartAnother, queueRemaining, onNextInQueue }: ReadyStepProps) {
  const { translate: t } = useTranslation();
  const facts = useEntryFacts(wfState.auditEntryId);
  const stamped = wfState.stampedPath;
  const caption = readyCaption(wfState);
  const noStamp = noStampText(wfState.steps?.stamp);

  const reveal = (path: string) => {
    revealInFolder(path).catch((e: unknown) => console.error('reveal_in_folder failed:', e));
  };

  return (
    <div className="confirm4">
      <div className="ready4-top">
        <EmblemCanvas state={stamped ? 'verified' : 'lumeted'} size={120} />
        {stamped ? (
          <>
            <h2 className="title4 ready4">
              {t('workflow.readyLumetedA')} <em>{t('workflow.readyLumetedB')}</em>
            </h2>
            <p className="sub4">{t('workflow.readyTitle')}</p>
          </>
        ) : (
          <h2 className="title4 ready4">{t('workflow.readyTitle')}</h2>
        )}
      </div>

      <dl className="kv4" data-testid="ready-rows">
        <div>
          <dt>{t(stamped ? 'workflow.readyStampedFile' : 'workflow.readyNoStamp')}</dt>
          {stamped ? (
            <dd>
              <span className="mono">{fileNameOf(stamped)}</span>
              <button type="button" className="linkl4 kv4-act" onClick={() => reveal(stamped)}>
                <FolderIcon />
                {t('workflow.showInFolder')}
              </button>
            </dd>
          ) : (
            <dd className={noStamp.tone === 'warm' ? 'kv4-warm' : 'kv4-muted'}>{t(noStamp.key)}</dd>
          )}
        </div>
        {caption !== '' && (
          <div>
            <dt>{t('workflow.readyCaption')}</dt>
            <dd>
              <span className="kv4-cap selectable">{caption}</span>
              <CopyLink text={caption} />
            </dd>
          </div>
        )}
        {facts.fingerprint && (
          <div>
            <dt>{t('workflow.sumFingerprint')}</dt>
            <dd className="mono">{groupHex(facts.fingerprint)}</dd>
          </div>
        )}
        {wfState.auditShortId && (
          <div>
            <dt>{t('workflow.readyAuditRef')}</dt>
            <dd className="mono">{wfState.auditShortId}</dd>
          </div>
        )}
      </dl>

      <div className="opt4box" data-testid="ready-optional">
        <div className="opt4box-body">
          <span className="eyebrow">{t('workflow.optionalLabel')}</span>
          <p>{t('publish.consentBody')}</p>
        </div>
        <div className="opt4box-btns">
          {wfState.auditEntryId !== null && (
            <PublishBlock key={wfState.auditEntryId} entryId={wfState.auditEntryId} compact />
          )}
          {queueRemaining > 0 && onNextInQueue && (
            <button type="button" className="btn4 acc" onClick={onNextInQueue}>
              <RefreshIcon />
              {t('workflow.queueNext')}
              <small>
                ({queueRemaining} {t(queueRemaining === 1 ? 'workflow.queueRemaining' : 'workflow.queueRemainingPlural')})
              </small>
            </button>
          )}
          <button type="button" className="btn4 sec" onClick={onStartAnother}>
            {t('workflow.lumetAnother')}
          </button>
        </div>
      </div>
    </div>
  );
}
