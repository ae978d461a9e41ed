import { useState, type FormEvent, type MouseEvent } from 'react';

import { claimHandle } from '../api/commands';
import { openUrl } from '../api/shell';
import { useTranslation } from '../i18n/TranslationProvider';
import { CheckIcon, LineIcon, XIcon } from '../icons';
import { isHttpsUrl } from '../updater/version';
import { checkHandleInput, claimErrorText, filterHandleInput, HANDLE_MAX_LENGTH } from './handleInput';

type ClaimState = 'input' | 'claiming' | 'success' | 'error';

// Choosing, checking and claiming a public handle. Built anew each time it opens.
export function HandleClaimDialog(props: { onClose: () => void; onClaimed: (handle: string, url: string) => void }) {
  const { onClose, onClaimed } = props;
  const { translate: t } = useTranslation();
  const [text, setText] = useState('');
  const [state, setState] = useState<ClaimState>('input');
  const [claimed, setClaimed] = useState<{ handle: string; url: string } | null>(null);
  const [error, setError] = useState('');

  const check = checkHandleInput(text);
  const mayClaim = check.result === 'valid' && state === 'input';

  const edit = (value: string) => {
    setText(filterHandleInput(value));
    if (state === 'error') setState('input');
  };

  const claim = async (event: FormEvent) => {
    event.preventDefault();
    if (!mayClaim) return;
    setState('claiming');
    setError('');
    try {
      const reply = await claimHandle(text);
      // an address that is not https: is no link
      const url = isHttpsUrl(reply.url) ? reply.url : '';
      setClaimed({ handle: reply.handle, url });
      setState('success');
      // runs even when the dialog was closed meanwhile, so the host still learns of the claim
      onClaimed(reply.handle, url);
    } catch (e) {
      setError(claimErrorText(e, t));
      setState('error');
    }
  };

  const closeOutside = (event: MouseEvent) => {
    if (event.target === event.currentTarget) onClose();
  };

  const openProfile = () => {
    if (claimed && isHttpsUrl(claimed.url)) openUrl(claimed.url).catch(() => {});
  };

  const claiming = state === 'claiming';

  return (
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-ink-900/85 p-4 animate-fade-in"
      onClick={closeOutside}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="handle-dialog-title"
        className="w-full max-w-[24rem] rounded-2xl border border-ink-700 bg-ink-800 p-6 shadow-2xl animate-slide-up"
      >
        <div className="flex items-start justify-between gap-3">
          <h2 id="handle-dialog-title" className="font-display text-lg font-semibold text-[color:var(--m-ink)]">
            {t('handle.dialogTitle')}
          </h2>
          <button
            type="button"
            aria-label={t('common.close')}
            title={t('common.close')}
            className="rounded-md p-1 text-[color:var(--m-mute)] hover:text-[color:var(--m-ink)]"
            onClick={onClose}
          >
            <XIcon />
          </button>
        </div>

        {state === 'success' && claimed ? (
          <div className="mt-4 flex flex-col gap-4">
            <div className="flex items-center gap-3">
              <span className="flex h-8 w-8 items-center justify-center rounded-full bg-accent-success/15 text-accent-success">
                <CheckIcon />
              </span>
              <h3 className="font-semibold text-[color:var(--m-ink)]">{t('handle.successTitle')}</h3>
            </div>
            {claimed.url !== '' && (
              <div className="rounded-xl border border-ink-700 bg-tint/5 p-3 text-sm">
                <p className="text-[color:var(--m-soft)]">{t('handle.successUrl')}</p>
                <p className="mt-1 break-all font-mono text-[color:var(--m-ink)]">{claimed.url}</p>
              </div>
            )}
            {claimed.url !== '' && (
              <button type="button" className="btn4 btn-primary w-full" onClick={openProfile}>
                <LineIcon size={16}>
                  <path d="M15 3h6v6M10 14 21 3M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6" />
                </LineIcon>
                {t('handle.openProfile')}
              </button>
            )}
            <button
              type="button"
              className="btn4 w-full border border-ink-700 text-[color:var(--m-soft)]"
              onClick={onClose}
            >
              {t('common.dismiss')}
            </button>
          </div>
        ) : (
          <form className="mt-4 flex flex-col gap-3" onSubmit={claim} noValidate>
            <p className="text-sm text-[color:var(--m-soft)]">{t('handle.explanation')}</p>
            <label htmlFor="handle-input" className="text-sm font-medium text-[color:var(--m-ink)]">
              {t('handle.inputLabel')}
            </label>
            <div className="relative">
              <span
                aria-hidden="true"
                className="pointer-events-none absolute inset-y-0 left-3 flex select-none items-center font-mono text-[color:var(--m-mute)]"
              >
                @
              </span>
              <input
                id="handle-input"
                type="text"
                value={text}
                onChange={(e) => edit(e.target.value)}
                placeholder={t('handle.inputPlaceholder')}
                maxLength={HANDLE_MAX_LENGTH}
                spellCheck={false}
                autoComplete="off"
                autoCorrect="off"
                autoCapitalize="off"
                disabled={claiming}
                className="w-full rounded-lg border border-ink-700 bg-ink-900 py-2 pl-8 pr-3 font-mono text-[color:var(--m-ink)] disabled:opacity-60"
              />
            </div>
            {check.hint !== null && (
              <p className={`text-xs ${check.result === 'valid' ? 'text-accent-success' : 'text-accent-warm'}`}>
                {t(check.hint)}
              </p>
            )}
            {state === 'error' && error !== '' && (
              <p role="alert" className="text-sm text-accent-danger">
                {error}
              </p>
            )}
            <div className="mt-1 flex gap-2">
              <button type="submit" className="btn4 btn-primary flex-1 disabled:opacity-50" disabled={!mayClaim}>
                {claiming ? t('handle.claiming') : t('handle.submitButton')}
              </button>
              <button
                type="button"
                className="btn4 flex-1 border border-ink-700 text-[color:var(--m-soft)] disabled:opacity-50"
                onClick={onClose}
                disabled={claiming}
              >
                {t('common.dismiss')}
              </button>
            </div>
          </form>
        )}
      </div>
    </div>
  );
}
