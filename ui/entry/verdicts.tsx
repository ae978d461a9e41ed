// Verdict chips, the comparison of the check's verdict with the declared one, and the rules
// that pick the declaration an entry dialog shows.

import type { Attestation, Verdict } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';

import './entry.css';

// Text key and colour role of each verdict's chip.
export const verdictChips: Record<Verdict, { key: string; role: 'danger' | 'warm' | 'neutral' | 'light' | 'success' | 'faint' }> = {
  likelyai: { key: 'verdict.likelyAi', role: 'danger' },
  leansai: { key: 'verdict.leansAi', role: 'warm' },
  inconclusive: { key: 'verdict.inconclusive', role: 'neutral' },
  leansauthentic: { key: 'verdict.leansAuthentic', role: 'light' },
  likelyauthentic: { key: 'verdict.likelyAuthentic', role: 'success' },
  partialai: { key: 'verdict.partialAi', role: 'faint' },
};

// A verdict name as the back end sends it; anything unknown or missing reads as inconclusive.
export function chipVerdict(verdict: string | null | undefined): Verdict {
  return verdict && Object.hasOwn(verdictChips, verdict) ? (verdict as Verdict) : 'inconclusive';
}

// The verdict a declaration stands for; a confirmation takes the check's verdict.
export function humanVerdictOf(declaration: Pick<Attestation, 'kind'>, modelVerdict: Verdict | null | undefined): Verdict {
  switch (declaration.kind) {
    case 'correctToAi':
      return 'likelyai';
    case 'correctToAuthentic':
      return 'likelyauthentic';
    case 'annotate':
      return 'partialai';
    case 'confirm':
      return modelVerdict ?? 'inconclusive';
  }
}

// The declaration with the greatest `createdAt`; of several with that value, the last in the list.
export function latestDeclaration<T extends Pick<Attestation, 'createdAt'>>(list: readonly T[]): T | null {
  let held: T | null = null;
  for (const item of list) {
    if (held === null || item.createdAt >= held.createdAt) held = item;
  }
  return held;
}

export type ChipSize = 'sm' | 'md' | 'lg';

export function VerdictChip(props: { verdict: string | null | undefined; size?: ChipSize; title?: string; className?: string }) {
  const { translate: t } = useTranslation();
  const verdict = chipVerdict(props.verdict);
  const chip = verdictChips[verdict];
  const classes = ['vchip4', `vchip4-${props.size ?? 'md'}`, props.className].filter(Boolean).join(' ');
  return (
    <span className={classes} data-verdict={verdict} data-role={chip.role} title={props.title}>
      {t(chip.key)}
    </span>
  );
}

// The check's verdict beside the declared one: compact for a header, full for the body.
export function VerdictComparison(props: { model: string | null | undefined; declared: Verdict; compact?: boolean }) {
  const { translate: t } = useTranslation();
  const modelText = t(verdictChips[chipVerdict(props.model)].key);
  if (props.compact) {
    return (
      <span className="vcmp4 vcmp4-compact" data-testid="verdict-comparison">
        <VerdictChip verdict={props.model} size="sm" className="vchip4-dim" title={t('attestation.modelTitle', { verdict: modelText })} />
        <span className="vcmp4-arrow" aria-hidden="true">
          →
        </span>
        <VerdictChip verdict={props.declared} size="sm" className="vchip4-bold" title={t('attestation.authoritativeNote')} />
      </span>
    );
  }
  return (
    <div className="vcmp4 vcmp4-full" data-testid="verdict-comparison">
      <div className="vcmp4-row">
        <span className="vcmp4-label">{t('attestation.modelSaysLabel')}</span>
        <VerdictChip verdict={props.model} className="vchip4-dim" />
      </div>
      <div className="vcmp4-row">
        <span className="vcmp4-label vcmp4-yours">{t('attestation.yourAttestationLabel')}</span>
        <div className="vcmp4-declared">
          <VerdictChip verdict={props.declared} size="lg" />
          <span className="vcmp4-note">{t('attestation.authoritativeNote')}</span>
        </div>
      </div>
    </div>
  );
}
