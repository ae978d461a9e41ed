// The card that offers, follows and resumes the download of the AI check's components. Every
// panel reads the one shared setup state, so a run started in one place shows everywhere.

import { useEffect, useRef, useState } from 'react';

import type { SetupRunState } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';
import {
  formatSetupSize,
  itemLabelKey,
  itemPercent,
  itemStateText,
  mergeImageItems,
  savedBytes,
  setupErrorText,
  type DisplayItem,
} from './setupFormat';
import { useSetupState } from './SetupStateProvider';
import './setup.css';

export const SETUP_NOTICE_MS = 8000;

export interface SetupPanelProps {
  variant?: 'hero' | 'inline';
  onDismiss?: () => void;
}

function CheckIcon() {
  return (
    <svg className="setup-icon setup-icon-ok" viewBox="0 0 24 24" aria-hidden="true">
      <circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" strokeWidth="2" />
      <path d="M8 12.5l2.7 2.7L16 9.8" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

function WarningIcon() {
  return (
    <svg className="setup-icon setup-icon-warn" viewBox="0 0 24 24" aria-hidden="true">
      <path d="M12 3.5L21.5 20h-19L12 3.5z" fill="none" stroke="currentColor" strokeWidth="2" strokeLinejoin="round" />
      <path d="M12 10v4.5M12 17.2v.1" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

function DownloadIcon() {
  return (
    <svg className="setup-icon setup-icon-acc" viewBox="0 0 24 24" aria-hidden="true">
      <path d="M12 4v11M7.5 10.5L12 15l4.5-4.5M5 19.5h14" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function SetupItemRow(props: { item: DisplayItem }) {
  const { translate: t } = useTranslation();
  const { item } = props;
  const label = t(itemLabelKey(item.id));
  const percent = itemPercent(item);
  return (
    <div className="setup-row" data-setup-item={item.id} data-setup-phase={item.phase}>
      <div className="setup-row-line">
        <span className="setup-row-label">{label}</span>
        <span className="setup-row-state">{itemStateText(item, t)}</span>
      </div>
      <div
        className="setup-bar"
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <div className="setup-bar-fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

export function SetupPanel({ variant = 'hero', onDismiss }: SetupPanelProps) {
  const { translate: t } = useTranslation();
  const { status, progress, refresh, start, cancel } = useSetupState();
  const runState: SetupRunState = progress?.state ?? 'idle';
  const [notice, setNotice] = useState(false);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    refresh();
  }, [refresh]);

  useEffect(() => {
    if (runState !== 'done') return;
    setNotice(true);
    clearTimeout(noticeTimer.current);
    noticeTimer.current = setTimeout(() => setNotice(false), SETUP_NOTICE_MS);
  }, [runState]);

  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  if (!status) return null;

  if (status.ready) {
    if (!notice) return null;
    return (
      <div className={`setup-card setup-card-done setup-${variant}`} role="status" data-setup="done">
        <CheckIcon />
        <span>{t(variant === 'inline' ? 'setup.doneInline' : 'setup.done')}</span>
      </div>
    );
  }

  const shown: SetupRunState = runState === 'done' ? 'idle' : runState;
  const running = shown === 'running';
  const failed = shown === 'failed';
  const cancelled = shown === 'cancelled';
  const saved = savedBytes(status);
  const savedText = formatSetupSize(saved);
  const error = progress?.error ?? null;
  const items = progress && (running || failed || cancelled) ? mergeImageItems(progress.items) : [];

  const onStart = (clean: boolean) => () => void start(clean);

  let buttons;
  if (running) {
    buttons = (
      <button type="button" className="btn4 setup-secondary" onClick={() => void cancel()}>
        {t('setup.cancel')}
      </button>
    );
  } else if (!failed && !cancelled && saved === 0) {
    buttons = (
      <button type="button" className="btn4 btn-primary" onClick={onStart(false)}>
        {t('setup.button', { size: formatSetupSize(status.total_bytes) })}
      </button>
    );
  } else {
    const resume = saved > 0 && error?.code !== 'hash-mismatch';
    buttons = (
      <>
        <button type="button" className="btn4 btn-primary" onClick={onStart(false)}>
          {resume ? t('setup.resume', { done: savedText }) : t('setup.retry')}
        </button>
        {saved > 0 && (
          <button type="button" className="btn4 setup-secondary" onClick={onStart(true)}>
            {t('setup.restart')}
          </button>
        )}
      </>
    );
  }

  return (
    <section className={`setup-card panel-glass setup-${variant}`} data-setup={shown}>
      <div className="setup-head">
        {failed ? <WarningIcon /> : <DownloadIcon />}
        <h3 className="setup-title">{t('setup.title')}</h3>
        {onDismiss && !running && (
          <button type="button" className="setup-dismiss" onClick={onDismiss}>
            {t('common.dismiss')}
          </button>
        )}
      </div>
      {variant === 'hero' && shown === 'idle' && <p className="setup-intro">{t('setup.intro')}</p>}
      {items.length > 0 && (
        <div className="setup-rows">
          {items.map((item) => (
            <SetupItemRow key={item.id} item={item} />
          ))}
        </div>
      )}
      {failed && error && (
        <p className="setup-error" role="alert">
          {setupErrorText(error, t)}
        </p>
      )}
      {(cancelled || (shown === 'idle' && saved > 0)) && (
        <p className="setup-saved">{t('setup.cancelled', { done: savedText })}</p>
      )}
      <div className="setup-buttons">{buttons}</div>
      {!running && !failed && status.free_bytes > 0 && (
        <p className="setup-free">{t('setup.diskFree', { free: formatSetupSize(status.free_bytes) })}</p>
      )}
    </section>
  );
}
