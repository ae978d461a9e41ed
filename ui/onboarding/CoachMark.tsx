import { useTranslation } from '../i18n/TranslationProvider';
import { useOpenHelp } from '../shell/helpOpener';
import { useHint } from './HintProvider';
import { CloseIcon, InfoIcon } from './icons';

export interface CoachMarkProps {
  name: string;
  body: string;
  learnMoreSlug?: string;
}

// A dismissible tip shown the first time its screen is opened.
export function CoachMark({ name, body, learnMoreSlug }: CoachMarkProps) {
  const { translate: t } = useTranslation();
  const openHelp = useOpenHelp();
  const { shouldShow, dismiss } = useHint(name);
  if (!shouldShow) return null;

  const gotIt = t('hint.gotIt');
  return (
    <div className="flex animate-fade-in items-start gap-3 rounded-2xl border border-turquoise-500/20 bg-turquoise-500/[0.05] px-4 py-3">
      <InfoIcon className="mt-0.5 h-4 w-4 shrink-0 text-turquoise-400" />
      {body !== '' && <p className="min-w-0 flex-1 text-sm leading-relaxed text-ink-300">{body}</p>}
      {learnMoreSlug !== undefined && (
        <button
          type="button"
          className="shrink-0 text-sm text-turquoise-400 transition-colors hover:text-turquoise-300"
          onClick={() => openHelp(learnMoreSlug)}
        >
          {t('helpCenter.learnMore')}
        </button>
      )}
      <button
        type="button"
        className="shrink-0 rounded-md p-0.5 text-ink-400 transition-colors hover:text-ink-100"
        aria-label={gotIt}
        title={gotIt}
        onClick={() => void dismiss()}
      >
        <CloseIcon />
      </button>
    </div>
  );
}
