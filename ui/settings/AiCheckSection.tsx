import { useState } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { SetupPanel, useSetupState } from '../setup';

// Whether the AI check's components are installed, with the way to install them.
export function AiCheckSection() {
  const { translate: t } = useTranslation();
  const { status } = useSetupState();
  const [panelShown, setPanelShown] = useState(false);

  if (status === null) return null;

  const ready = status.ready;
  const line = ready
    ? t('setup.settings.ready')
    : status.items.some((i) => i.installed)
      ? t('setup.settings.partial')
      : t('setup.settings.missing');

  return (
    <section className="set4-section" data-testid="ai-setup-section">
      <h2 className="set4-label">{t('setup.settings.title')}</h2>
      <div className="set4-line">
        <span className={ready ? 'text-sm text-[color:var(--m-ink)]' : 'text-sm text-accent-warm'}>{line}</span>
        {!ready && !panelShown && (
          <button type="button" className="set4-text-btn" onClick={() => setPanelShown(true)}>
            {t('setup.settings.setupNow')}
          </button>
        )}
      </div>
      {!ready && panelShown && (
        <div className="mt-3">
          <SetupPanel variant="inline" onDismiss={() => setPanelShown(false)} />
        </div>
      )}
    </section>
  );
}
