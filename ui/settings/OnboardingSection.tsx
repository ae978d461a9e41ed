import { useState } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { ConfirmBox } from './ConfirmBox';
import { ReplayIcon } from './icons';

// Replaying the tour, and resetting everything onboarding remembers after a confirmation.
export function OnboardingSection(props: { onReplayTour: () => void; onResetOnboarding: () => void }) {
  const { onReplayTour, onResetOnboarding } = props;
  const { translate: t } = useTranslation();
  const [confirming, setConfirming] = useState(false);

  return (
    <section className="set4-section">
      <h2 className="set4-label">{t('onboarding.settings.sectionTitle')}</h2>
      <div className="flex flex-col gap-3">
        <div className="flex flex-wrap gap-2">
          <button type="button" className="btn4 set4-quiet" onClick={onReplayTour}>
            <ReplayIcon />
            {t('onboarding.settings.replayTour')}
          </button>
          {!confirming && (
            <button type="button" className="btn4 set4-quiet" onClick={() => setConfirming(true)}>
              {t('onboarding.settings.resetOnboarding')}
            </button>
          )}
        </div>
        {confirming && (
          <ConfirmBox
            className="set4-box flex flex-col gap-3"
            note={t('onboarding.settings.resetConfirm')}
            confirmLabel={t('onboarding.settings.resetConfirmButton')}
            onConfirm={onResetOnboarding}
            onDismiss={() => setConfirming(false)}
          />
        )}
      </div>
    </section>
  );
}
