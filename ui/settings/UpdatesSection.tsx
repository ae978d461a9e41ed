import { useId } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { dateLocale } from '../i18n/translate';
import type { UpdateCheckController } from '../updater/UpdateCheckController';
import { RefreshIcon } from './icons';

// Shows and drives the shell's update check; a newer version opens the shell's update dialog.
export function UpdatesSection({ updateCheck }: { updateCheck: UpdateCheckController }) {
  const { translate: t, language } = useTranslation();
  const { enabled, lastChecked, checking, checkStatus } = updateCheck;
  const ids = useId();

  const when = lastChecked === null ? t('settings.updates.lastCheckedNever') : lastChecked.toLocaleString(dateLocale(language));

  return (
    <div className="flex flex-col gap-3">
      <div className="set4-line">
        <span id={`${ids}-launch`} className="text-sm text-[color:var(--m-ink)]">
          {t('settings.updates.checkOnLaunch')}
        </span>
        <button
          type="button"
          role="switch"
          aria-checked={enabled}
          aria-labelledby={`${ids}-launch`}
          className="set4-switch"
          onClick={() => updateCheck.setEnabled(!enabled)}
        >
          <span aria-hidden="true" />
        </button>
      </div>
      <p className="text-sm text-[color:var(--m-soft)]">
        {`${t('settings.updates.lastChecked')}: ${when}`}
      </p>
      <div>
        <button
          type="button"
          className="btn4 set4-quiet disabled:cursor-not-allowed disabled:opacity-60"
          disabled={checking}
          onClick={() => void updateCheck.checkNow()}
        >
          <RefreshIcon spinning={checking} />
          {t(checking ? 'settings.updates.checking' : 'settings.updates.checkNow')}
        </button>
      </div>
      {!checking && checkStatus === 'up-to-date' && (
        <p className="text-sm text-accent-success">{t('settings.updates.upToDate')}</p>
      )}
      {!checking && checkStatus === 'error' && (
        <p role="status" className="text-sm text-accent-warm">
          {t('settings.updates.checkFailed')}
        </p>
      )}
    </div>
  );
}
