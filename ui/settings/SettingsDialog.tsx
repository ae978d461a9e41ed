import { useEffect, useId, useRef, useState, type ReactNode, type RefObject } from 'react';

import { getTotalScanCount } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';
import { languageList } from '../i18n/translate';
import { LicencesScreen } from '../licences/LicencesScreen';
import type { UpdateCheckController } from '../updater/UpdateCheckController';
import { AiCheckSection } from './AiCheckSection';
import { applyLook, readLook, type Look } from './look';
import { OnboardingSection } from './OnboardingSection';
import { PublicHandleSection } from './PublicHandleSection';
import { RangeReportForm } from './RangeReportForm';
import { RecoveryPhraseSection } from './RecoveryPhraseSection';
import { UpdatesSection } from './UpdatesSection';
import './settings.css';

export interface SettingsDialogProps {
  // open at the range report, expanded and scrolled into view
  openRange?: boolean;
  onOpenHelp: () => void;
  onReplayTour: () => void;
  onResetOnboarding: () => void;
  updateCheck: UpdateCheckController;
  // the page has no close control; the shell closes it
  onClose?: () => void;
}

const looks: readonly { look: Look; key: string }[] = [
  { look: 'night', key: 'settings.look.night' },
  { look: 'day', key: 'settings.look.day' },
  { look: 'midnight', key: 'settings.look.midnight' },
];

function Section(props: { title: string; children: ReactNode }) {
  return (
    <section className="set4-section">
      <h2 className="set4-label">{props.title}</h2>
      {props.children}
    </section>
  );
}

// A row that shows its title with "+" when closed and "–" when open. Its content stays mounted
// while closed, so what it loads starts when the page opens.
function CollapsibleRow(props: {
  title: string;
  initiallyOpen?: boolean;
  rowRef?: RefObject<HTMLElement | null>;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(props.initiallyOpen ?? false);
  const id = useId();
  return (
    <section className="set4-row" ref={props.rowRef} data-open={open || undefined}>
      <button
        type="button"
        className="set4-summary"
        aria-expanded={open}
        aria-controls={`${id}-body`}
        onClick={() => setOpen((o) => !o)}
      >
        <span>{props.title}</span>
        <span className="set4-marker" aria-hidden="true">
          {open ? '–' : '+'}
        </span>
      </button>
      <div id={`${id}-body`} className="set4-body" hidden={!open}>
        {props.children}
      </div>
    </section>
  );
}

function Segmented<V extends string>(props: {
  label: string;
  options: readonly { value: V; text: string; lang?: string }[];
  current: V;
  onPick: (value: V) => void;
}) {
  return (
    <div className="set4-seg" role="group" aria-label={props.label}>
      {props.options.map((o) => (
        <button
          key={o.value}
          type="button"
          lang={o.lang}
          className={o.value === props.current ? 'set4-seg-btn set4-active' : 'set4-seg-btn'}
          aria-pressed={o.value === props.current}
          onClick={() => props.onPick(o.value)}
        >
          {o.text}
        </button>
      ))}
    </div>
  );
}

// The settings page: fixed below the banner and beside the rail, above the current view, which
// it leaves untouched. Built anew at every opening.
export function SettingsDialog(props: SettingsDialogProps) {
  const { openRange = false, onOpenHelp, onReplayTour, onResetOnboarding, updateCheck } = props;
  const { translate: t, language, setLanguage } = useTranslation();
  const [look, setLook] = useState<Look>(readLook);
  const [totalScans, setTotalScans] = useState(0);
  const [licencesShown, setLicencesShown] = useState(false);
  // an identity made by the range report's modal: the recovery-phrase section asks again
  const [identityMade, setIdentityMade] = useState(0);
  const rangeRow = useRef<HTMLElement>(null);

  useEffect(() => {
    let gone = false;
    getTotalScanCount().then(
      (n) => {
        if (!gone && typeof n === 'number' && Number.isFinite(n)) setTotalScans(n);
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, []);

  useEffect(() => {
    if (openRange) rangeRow.current?.scrollIntoView?.({ block: 'start' });
    // only as the page opens
  }, []);

  const pickLook = (next: Look) => {
    applyLook(next);
    setLook(next);
  };

  if (licencesShown) {
    return (
      <div className="settings-page" role="dialog" aria-modal="true" aria-label={t('settings.about.licences')}>
        <LicencesScreen onBack={() => setLicencesShown(false)} />
      </div>
    );
  }

  return (
    <div className="settings-page" role="dialog" aria-modal="true" aria-labelledby="settings-title">
      <header className="hd4">
        <h1 id="settings-title" className="title4">
          {t('nav.planAndLook')}
        </h1>
        <p className="text-[0.95rem] text-[color:var(--m-soft)]">{t('settings.sub')}</p>
      </header>

      <div className="set4-stack">
        <Section title={t('settings.look.label')}>
          <Segmented
            label={t('settings.look.label')}
            options={looks.map((l) => ({ value: l.look, text: t(l.key) }))}
            current={look}
            onPick={pickLook}
          />
        </Section>

        <Section title={t('settings.language.label')}>
          <Segmented
            label={t('settings.language.label')}
            options={languageList.map((l) => ({ value: l.code, text: l.name, lang: l.code }))}
            current={language}
            onPick={setLanguage}
          />
          {language !== 'en' && <p className="set4-note mt-3">{t('settings.language.referenceNote')}</p>}
        </Section>

        <CollapsibleRow title={t('reports.rangeReportHeading')} initiallyOpen={openRange} rowRef={rangeRow}>
          <RangeReportForm onIdentityCreated={() => setIdentityMade((n) => n + 1)} />
        </CollapsibleRow>

        <CollapsibleRow title={t('settings.updates.title')}>
          <UpdatesSection updateCheck={updateCheck} />
        </CollapsibleRow>

        <CollapsibleRow title={t('identity.recoveryPhraseSection')}>
          <RecoveryPhraseSection key={identityMade} />
        </CollapsibleRow>

        <CollapsibleRow title={t('handle.sectionTitle')}>
          <PublicHandleSection />
        </CollapsibleRow>

        <AiCheckSection />

        <Section title={t('settings.stats.title')}>
          <div className="set4-line">
            <span className="text-sm text-[color:var(--m-soft)]">{t('settings.stats.totalScans')}</span>
            <span className="font-mono text-sm text-[color:var(--m-ink)]">{totalScans}</span>
          </div>
        </Section>

        <Section title={t('helpCenter.title')}>
          <button type="button" className="set4-link-btn" onClick={onOpenHelp}>
            {t('helpCenter.openHelpCenterDesc')}
          </button>
        </Section>

        <OnboardingSection onReplayTour={onReplayTour} onResetOnboarding={onResetOnboarding} />

        <Section title={t('settings.about.title')}>
          <div className="flex flex-col gap-3">
            <div className="set4-line">
              <span className="text-sm text-[color:var(--m-soft)]">{t('settings.about.version')}</span>
              <span className="font-mono text-sm text-[color:var(--m-ink)]">{t('app.version')}</span>
            </div>
            <div>
              <button type="button" className="btn4 set4-quiet" data-testid="open-licences" onClick={() => setLicencesShown(true)}>
                {t('settings.about.licences')}
              </button>
            </div>
          </div>
        </Section>
      </div>
    </div>
  );
}
