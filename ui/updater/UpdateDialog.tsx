import { openUrl } from '../api/shell';
import { useTranslation } from '../i18n/TranslationProvider';
import type { AvailableUpdate } from './UpdateCheckController';
import { displayVersion, isHttpsUrl } from './version';

// Offers a newer version; only its own buttons close it.
export function UpdateDialog(props: { update: AvailableUpdate; onLater: () => void }) {
  const { update, onLater } = props;
  const { translate: t } = useTranslation();

  const updateNow = () => {
    if (isHttpsUrl(update.url)) {
      openUrl(update.url).catch((e) => console.error('opening the download failed:', e));
    }
    onLater();
  };

  return (
    <div className="fixed inset-0 z-[80] flex items-center justify-center bg-ink-900/85 p-4 animate-fade-in">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="update-dialog-title"
        className="w-full max-w-[20rem] rounded-2xl border border-ink-700 bg-ink-800 p-6 shadow-2xl animate-slide-up"
      >
        <h2 id="update-dialog-title" className="font-display text-lg font-semibold text-[color:var(--m-ink)]">
          {t('updater.dialogTitle')}
        </h2>
        <p className="mt-2 text-sm text-[color:var(--m-soft)]">
          {t('updater.dialogBody', { version: displayVersion(update.version) })}
        </p>
        <div className="mt-5 flex flex-col gap-2">
          <button type="button" className="btn4 btn-primary w-full" onClick={updateNow}>
            {t('updater.updateNow')}
          </button>
          <button
            type="button"
            className="btn4 w-full border border-ink-700 text-[color:var(--m-soft)] hover:bg-tint/5"
            onClick={onLater}
          >
            {t('updater.later')}
          </button>
        </div>
      </div>
    </div>
  );
}
