import { EmblemImage } from '../emblem';
import { useTranslation } from '../i18n/TranslationProvider';

export interface WelcomeDialogProps {
  onStartTour: () => void;
  onSkip: () => void;
}

// First-start greeting. It has no close key: only its two buttons leave it.
export function WelcomeDialog({ onStartTour, onSkip }: WelcomeDialogProps) {
  const { translate: t } = useTranslation();
  const body = t('onboarding.welcome.body');
  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-ink-900/[0.85] p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="welcome-body"
        className="flex w-full max-w-sm animate-slide-up flex-col items-center gap-6 rounded-2xl border border-ink-700 bg-ink-800 p-8 shadow-2xl"
      >
        <div className="flex h-12 w-12 items-center justify-center overflow-hidden rounded-xl bg-ink-700">
          <EmblemImage size={48} alt="" />
        </div>
        {body !== '' && (
          <p id="welcome-body" className="text-center text-sm leading-relaxed text-ink-200">
            {body}
          </p>
        )}
        <button type="button" className="btn4 btn-primary w-full" onClick={onStartTour}>
          {t('onboarding.welcome.startTour')}
        </button>
        <button
          type="button"
          className="w-full rounded-xl px-4 py-2 text-sm text-ink-400 transition-colors hover:text-ink-200"
          onClick={onSkip}
        >
          {t('onboarding.welcome.skip')}
        </button>
      </div>
    </div>
  );
}
