import { useState } from 'react';

import { workflowSelectDisclosure, type DisclosurePlatform, type WorkflowState } from '../api/commands';
import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import './laterSteps.css';
import { CheckIcon, CopyIcon } from '../icons';
import { useCopied } from '../api/clipboard';

export const platformTabs: readonly { id: DisclosurePlatform; labelKey: string }[] = [
  { id: 'instagramCaption', labelKey: 'disclosure.platforms.instagram' },
  { id: 'youtubeDescription', labelKey: 'disclosure.platforms.youtube' },
  { id: 'podcastShowNotes', labelKey: 'disclosure.platforms.podcast' },
  { id: 'generic', labelKey: 'disclosure.platforms.elsewhere' },
];

// Verdicts for which no disclosure text is proposed.
export function isAuthenticVerdict(verdict: string | null | undefined): boolean {
  return verdict === 'likelyauthentic' || verdict === 'leansauthentic';
}

// The segmented platform row; the selection belongs to the caller.
export function PlatformTabs({ selected, onChange }: { selected: string; onChange: (id: DisclosurePlatform) => void }) {
  const { translate: t } = useTranslation();
  return (
    <div className="seg4" role="group">
      {platformTabs.map((p) => (
        <button
          key={p.id}
          type="button"
          className={p.id === selected ? 'tab-active' : undefined}
          aria-pressed={p.id === selected}
          onClick={() => onChange(p.id)}
        >
          {t(p.labelKey)}
        </button>
      ))}
    </div>
  );
}

export function SpokenLine({ text }: { text: string }) {
  const { translate: t } = useTranslation();
  return (
    <div className="spoken4">
      <span className="eyebrow">{t('disclosure.sayAtStart')}</span>
      <p>{text}</p>
    </div>
  );
}

export interface DiscloseStepProps {
  wfState: WorkflowState;
  onComplete: (next: WorkflowState) => void;
}

// Where the file will be posted: the caption for that place, then the choice is recorded.
export function DiscloseStep({ wfState, onComplete }: DiscloseStepProps) {
  const { translate: t } = useTranslation();
  const [selected, setSelected] = useState<DisclosurePlatform>('instagramCaption');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { copied, copy } = useCopied();
  const latest = useLatest();

  const set = wfState.disclosureSet;
  const authentic = set !== null && isAuthenticVerdict(set.verdict);
  const item = set?.platforms.find((p) => p.platform === selected);
  const caption = item?.captionText ?? '';
  const subtitle = t('workflow.discloseWhereSub');

  const next = () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    const token = latest.begin();
    workflowSelectDisclosure(wfState.workflowId, selected).then(
      (state) => {
        if (latest.isLatest(token)) onComplete(state);
      },
      (e: unknown) => {
        if (!latest.isLatest(token)) return;
        setError(errorText(e, t));
        setBusy(false);
      },
    );
  };

  return (
    <div className="confirm4 disclose4">
      <div className="hd4">
        <h2 className="title4">{t('workflow.discloseWhere')}</h2>
        {subtitle !== '' && <p className="sub4">{subtitle}</p>}
      </div>

      {authentic && (
        <div className="nodisc4" data-verdict={set.verdict}>
          <b>{t('workflow.noDisclosureNeeded')}</b>
          <p>{t('workflow.noDisclosureNote')}</p>
        </div>
      )}

      {set !== null && !authentic && (
        <>
          <PlatformTabs selected={selected} onChange={setSelected} />
          <div className="cap4">
            <span className="eyebrow">{t('workflow.caption')}</span>
            <p className="cap4-text selectable">{caption}</p>
            {item && <span className="cap4-count">{t('disclosure.charCount', { count: item.characterCount })}</span>}
          </div>
          {item?.spoken && <SpokenLine text={item.spoken} />}
          <div>
            <button type="button" className="btn4 sec" disabled={caption === ''} onClick={() => copy(caption)}>
              {copied ? <CheckIcon size={15} rounded={false} /> : <CopyIcon size={15} rounded={false} />}
              {t(copied ? 'workflow.captionCopied' : 'workflow.copyCaption')}
            </button>
          </div>
        </>
      )}

      {set?.attestationNote && <p className="anote4">{set.attestationNote}</p>}

      {error !== null && (
        <div className="err4" role="alert">
          {error}
        </div>
      )}

      <div className="navr4">
        <button type="button" className="btn4 acc" disabled={busy} onClick={next}>
          {busy ? '…' : t('workflow.discloseNext')}
        </button>
      </div>
    </div>
  );
}
