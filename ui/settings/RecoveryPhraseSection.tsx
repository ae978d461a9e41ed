import { useCallback, useEffect, useRef, useState } from 'react';

import { identityExists, revealMnemonic } from '../api/commands';
import { useLatest } from '../api/latest';
import { RecoveryPhraseGrid } from '../identity';
import { useTranslation } from '../i18n/TranslationProvider';
import { ConfirmBox } from './ConfirmBox';
import { EyeIcon } from './icons';

export const PHRASE_VISIBLE_SECONDS = 60;

// Shows the recovery phrase on request, for a minute at most. The words live in this
// component's state only: never logged, never stored, gone with the section.
export function RecoveryPhraseSection() {
  const { translate: t } = useTranslation();
  const [exists, setExists] = useState<boolean | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [words, setWords] = useState<string[] | null>(null);
  const [secondsLeft, setSecondsLeft] = useState(0);
  const ticker = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const left = useRef(0);
  const latest = useLatest();

  useEffect(() => {
    let gone = false;
    identityExists().then(
      (yes) => {
        if (!gone) setExists(yes === true);
      },
      () => {
        if (!gone) setExists(false);
      },
    );
    return () => {
      gone = true;
    };
  }, []);

  const hide = useCallback(() => {
    clearInterval(ticker.current);
    ticker.current = undefined;
    left.current = 0;
    setWords(null);
    setSecondsLeft(0);
  }, []);

  useEffect(() => () => clearInterval(ticker.current), []);

  const reveal = () => {
    setConfirming(false);
    const token = latest.begin();
    revealMnemonic().then(
      (phrase) => {
        if (!latest.isLatest(token)) return;
        hide();
        setWords(phrase.split(' ').filter((w) => w !== ''));
        left.current = PHRASE_VISIBLE_SECONDS;
        setSecondsLeft(PHRASE_VISIBLE_SECONDS);
        ticker.current = setInterval(() => {
          if (left.current <= 1) {
            hide();
            return;
          }
          left.current -= 1;
          setSecondsLeft(left.current);
        }, 1_000);
      },
      // nothing to show; the section stays hidden and says nothing
      () => {},
    );
  };

  if (exists === null) return null;

  if (!exists) {
    return <p className="set4-note">{t('identity.noIdentityYet')}</p>;
  }

  if (words !== null) {
    return (
      <div className="flex flex-col gap-3">
        <RecoveryPhraseGrid words={words} />
        <div className="set4-line">
          <span className="text-sm text-[color:var(--m-mute)]">
            {t('identity.autoHideTimer', { seconds: secondsLeft })}
          </span>
          <button type="button" className="btn4 set4-quiet" onClick={hide}>
            {t('identity.hideNowButton')}
          </button>
        </div>
      </div>
    );
  }

  if (confirming) {
    return (
      <ConfirmBox
        className="flex flex-col gap-3"
        note={t('identity.showPhraseConfirm')}
        confirmLabel={t('common.confirm')}
        onConfirm={reveal}
        onDismiss={() => setConfirming(false)}
      />
    );
  }

  return (
    <div className="flex flex-col gap-3">
      <p className="set4-note">{t('identity.recoveryPhraseNote')}</p>
      <div>
        <button type="button" className="btn4 set4-quiet" onClick={() => setConfirming(true)}>
          <EyeIcon />
          {t('identity.showPhraseButton')}
        </button>
      </div>
    </div>
  );
}
