import { useEffect, useId, useRef, useState } from 'react';

import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { generatePdfReport } from '../entry/report';
import { useIdentityGate } from '../identity';
import { useTranslation } from '../i18n/TranslationProvider';
import { defaultRange, entryTypeChoices, rangeScope, type EntryTypeChoice } from './rangeScope';

export const REPORT_DONE_MS = 3_000;

type FormState = 'idle' | 'generating' | 'done' | 'error' | 'modal';

// A signed PDF of the records between two days, optionally of one entry type.
// `onIdentityCreated` runs when the identity modal made the signing identity on the way.
export function RangeReportForm({ onIdentityCreated }: { onIdentityCreated?: () => void } = {}) {
  const { translate: t, language } = useTranslation();
  const [initial] = useState(() => defaultRange(Date.now()));
  const [from, setFrom] = useState(initial.from);
  const [to, setTo] = useState(initial.to);
  const [type, setType] = useState<EntryTypeChoice>('all');
  const [state, setState] = useState<FormState>('idle');
  const [error, setError] = useState<string | null>(null);
  const gate = useIdentityGate();
  const latest = useLatest();
  const doneTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const modalSeen = useRef(false);
  const ids = useId();

  useEffect(() => () => clearTimeout(doneTimer.current), []);
  useEffect(() => {
    if (gate.shown) modalSeen.current = true;
  }, [gate.shown]);

  const busy = state === 'generating' || state === 'done';

  const generate = async () => {
    if (busy) return;
    // the values of the moment of the click, also when the identity modal comes first
    const scope = rangeScope(from, to, type);
    const lang = language;
    const token = latest.begin();
    modalSeen.current = false;
    let goOn: boolean;
    try {
      goOn = await gate.ensure();
    } catch (failure) {
      if (!latest.isLatest(token)) return;
      setError(errorText(failure, t));
      setState('error');
      return;
    }
    if (goOn && modalSeen.current) {
      modalSeen.current = false;
      onIdentityCreated?.();
    }
    if (!goOn || !latest.isLatest(token)) return;
    setState('generating');
    setError(null);
    try {
      // writes the report and hands it to the system's viewer; a viewer failure is ignored
      await generatePdfReport(scope, lang);
    } catch (failure) {
      if (!latest.isLatest(token)) return;
      setError(errorText(failure, t));
      setState('error');
      return;
    }
    if (!latest.isLatest(token)) return;
    setState('done');
    clearTimeout(doneTimer.current);
    doneTimer.current = setTimeout(() => setState('idle'), REPORT_DONE_MS);
  };

  const shownState: FormState = gate.shown ? 'modal' : state;
  const label =
    shownState === 'generating'
      ? t('reports.generatingState')
      : shownState === 'done'
        ? t('reports.successToast')
        : t('reports.generateRangeButton');

  return (
    <div className="set4-form" data-state={shownState}>
      <div className="set4-dates">
        <label className="set4-field" htmlFor={`${ids}-from`}>
          <span>{t('reports.fromDate')}</span>
          <input id={`${ids}-from`} type="date" className="set4-input" value={from} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label className="set4-field" htmlFor={`${ids}-to`}>
          <span>{t('reports.toDate')}</span>
          <input id={`${ids}-to`} type="date" className="set4-input" value={to} onChange={(e) => setTo(e.target.value)} />
        </label>
      </div>
      <label className="set4-field" htmlFor={`${ids}-type`}>
        <span>{t('reports.typeFilter')}</span>
        <select
          id={`${ids}-type`}
          className="set4-input"
          value={type}
          onChange={(e) => setType(e.target.value as EntryTypeChoice)}
        >
          {entryTypeChoices.map((c) => (
            <option key={c.value} value={c.value}>
              {t(c.labelKey)}
            </option>
          ))}
        </select>
      </label>
      {error !== null && (
        <p role="alert" className="text-sm text-accent-danger">
          {error}
        </p>
      )}
      <button
        type="button"
        className="btn4 btn-primary w-full disabled:cursor-not-allowed disabled:opacity-60"
        disabled={busy}
        onClick={() => void generate()}
      >
        {label}
      </button>
      {gate.modal}
    </div>
  );
}
