import { useEffect, useId, useRef, useState, type SyntheticEvent } from 'react';
import { createPortal } from 'react-dom';

import { generateIdentity, type GeneratedIdentity } from '../api/commands';
import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { ShieldCheckIcon, TriangleWarningIcon } from '../icons';
import { RecoveryPhraseGrid } from './RecoveryPhraseGrid';

type Stage = 'intro' | 'generating' | 'phrase';

// The public key as shown: its first and last 16 characters around an ellipsis.
export function shortKey(hex: string): string {
  return hex.length <= 33 ? hex : `${hex.slice(0, 16)}…${hex.slice(-16)}`;
}

export function phraseWords(mnemonic: string): string[] {
  return mnemonic.split(' ').filter((w) => w !== '');
}

// Clicks on the modal, backdrop included, never count as clicks outside a dialog beneath it.
const keepInside = (e: SyntheticEvent) => e.stopPropagation();

// Creates the signing identity and shows its recovery phrase once. It cannot be dismissed:
// the only way out is confirming that the phrase is written down. The phrase and the key are
// held in this component's state only, never stored or logged.
export function IdentityModal({ onComplete }: { onComplete: () => void }) {
  const { translate: t } = useTranslation();
  const [stage, setStage] = useState<Stage>('intro');
  const [identity, setIdentity] = useState<GeneratedIdentity | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useLatest();
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();

  // Escape does nothing here and must not close a dialog beneath.
  useEffect(() => {
    const swallow = (e: KeyboardEvent) => {
      if (e.key === 'Escape') e.stopImmediatePropagation();
    };
    window.addEventListener('keydown', swallow, true);
    return () => window.removeEventListener('keydown', swallow, true);
  }, []);

  // Focus moves into the dialog and goes back where it was when the dialog goes away.
  useEffect(() => {
    const before = document.activeElement;
    dialog.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const generate = () => {
    if (stage !== 'intro') return;
    setStage('generating');
    setError(null);
    const token = latest.begin();
    generateIdentity().then(
      (reply) => {
        if (!latest.isLatest(token)) return;
        setIdentity(reply);
        setStage('phrase');
      },
      (failure: unknown) => {
        if (!latest.isLatest(token)) return;
        setError(errorText(failure, t));
        setStage('intro');
      },
    );
  };

  const complete = () => {
    if (stage === 'phrase' && confirmed) onComplete();
  };

  const primary = 'btn4 btn-primary w-full disabled:cursor-not-allowed disabled:opacity-40';

  return createPortal(
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-ink-900/85 p-4 animate-fade-in"
      onClick={keepInside}
      onMouseDown={keepInside}
      onPointerDown={keepInside}
    >
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className="flex max-h-[90vh] w-full max-w-[28rem] flex-col rounded-2xl border border-ink-700 bg-ink-800 shadow-2xl outline-none animate-slide-up"
      >
        <div className="flex items-center gap-3 px-6 pb-3 pt-5">
          <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-turquoise-500/15 text-turquoise-400">
            <ShieldCheckIcon />
          </span>
          <h2 id={titleId} className="font-display text-lg font-semibold text-[color:var(--m-ink)]">
            {t('identity.modalTitle')}
          </h2>
        </div>

        <div className="min-h-0 flex-1 overflow-y-auto px-6">
          {stage === 'intro' && (
            <div className="flex flex-col gap-3">
              <p className="text-sm leading-relaxed text-[color:var(--m-soft)]">{t('identity.modalBody')}</p>
              {error !== null && (
                <p role="alert" className="text-sm text-accent-danger">
                  {error}
                </p>
              )}
            </div>
          )}

          {stage === 'generating' && (
            <div className="flex items-center gap-2 py-4 text-sm text-[color:var(--m-soft)]">
              <span className="h-2 w-2 rounded-full bg-turquoise-400 animate-pulse-soft" aria-hidden="true" />
              {t('identity.generatingKeypair')}
            </div>
          )}

          {stage === 'phrase' && identity !== null && (
            <div className="flex flex-col gap-3">
              <div className="flex gap-2 rounded-xl border border-accent-warm/30 bg-accent-warm/10 px-3 py-2.5 text-sm leading-snug text-accent-warm">
                <span className="mt-0.5 shrink-0">
                  <TriangleWarningIcon />
                </span>
                <p>{t('identity.modalWarning')}</p>
              </div>

              <section className="flex flex-col gap-1.5">
                <h3 className="text-sm font-semibold text-[color:var(--m-ink)]">{t('identity.phraseHeading')}</h3>
                <RecoveryPhraseGrid words={phraseWords(identity.mnemonic)} />
              </section>

              <section className="flex flex-col gap-1.5">
                <h3 className="text-sm font-semibold text-[color:var(--m-ink)]">{t('identity.publicKeyHeading')}</h3>
                <code className="block break-all rounded-lg border border-line/10 bg-tint/5 px-3 py-1.5 font-mono text-xs text-[color:var(--m-soft)] [overflow-wrap:anywhere]">
                  {shortKey(identity.publicKeyHex)}
                </code>
              </section>

              <label className="flex cursor-pointer items-start gap-2 text-sm leading-snug text-[color:var(--m-soft)]">
                <input
                  type="checkbox"
                  className="mt-0.5 shrink-0"
                  checked={confirmed}
                  onChange={(e) => setConfirmed(e.target.checked)}
                />
                <span>{t('identity.checkboxLabel')}</span>
              </label>
            </div>
          )}
        </div>

        <div className="px-6 pb-5 pt-3">
          {stage === 'intro' && (
            <button type="button" className={primary} onClick={generate}>
              {t('identity.generateButton')}
            </button>
          )}
          {stage === 'phrase' && (
            <button type="button" className={primary} disabled={!confirmed} onClick={complete}>
              {t('identity.continueButton')}
            </button>
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}
