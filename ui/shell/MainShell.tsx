import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';

import type { AuditEntry } from '../api/commands';

import { Article50Check } from '../calculator/Article50Check';
import { EmblemImage } from '../emblem';
import { EntryDialog } from '../entry';
import { HelpCentre } from '../help/HelpCentre';
import { useTranslation } from '../i18n/TranslationProvider';
import { CoachMark, GuidedTour, useOnboardingController, WelcomeDialog } from '../onboarding';
import { useRecordsData } from '../records/recordsData';
import { RecordsView } from '../records/RecordsView';
import { SettingsDialog } from '../settings/SettingsDialog';
import { useUpdateCheckController } from '../updater/UpdateCheckController';
import { UpdateDialog } from '../updater/UpdateDialog';
import { GuidedFlow } from '../workflow/GuidedFlow';
import { HelpOpenerContext } from './helpOpener';
import { NavIcon, type NavIconName } from './NavIcon';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';

export type View = 'workflow' | 'audit' | 'calculator' | 'help';

function NavEntry(props: {
  tour: string;
  icon: NavIconName;
  label: string;
  active: boolean;
  onClick: () => void;
  named?: boolean;
}) {
  return (
    <button
      type="button"
      className={props.active ? 'side-nav tab-active' : 'side-nav'}
      data-tour={props.tour}
      aria-current={props.active ? 'page' : undefined}
      aria-label={props.named ? props.label : undefined}
      title={props.named ? props.label : undefined}
      onClick={props.onClick}
    >
      <NavIcon name={props.icon} />
      <span>{props.label}</span>
    </button>
  );
}

// "Kestrin LUMET": the first word plain, the rest in bold.
function ProductName({ name }: { name: string }) {
  const [first, ...rest] = name.split(' ');
  return (
    <span className="side-label side-name">
      {first}
      {rest.length > 0 && (
        <>
          {' '}
          <b>{rest.join(' ')}</b>
        </>
      )}
    </span>
  );
}

export function MainShell() {
  const { translate: t } = useTranslation();
  const [view, setView] = useState<View>('workflow');
  const [returnView, setReturnView] = useState<View>('workflow');
  const [helpStartSlug, setHelpStartSlug] = useState<string | undefined>(undefined);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [rangeReportRequested, setRangeReportRequested] = useState(false);
  const [selectedEntry, setSelectedEntry] = useState<AuditEntry | null>(null);
  const onboarding = useOnboardingController();
  const updateCheck = useUpdateCheckController();
  const records = useRecordsData();

  // The Records loaders run at start and on every switch to the Records view.
  const { reload } = records;
  const firstLoad = useRef(true);
  useEffect(() => {
    if (view === 'audit' || firstLoad.current) reload();
    firstLoad.current = false;
  }, [view, reload]);

  const openHelp = useCallback(
    (slug?: string) => {
      if (view !== 'help') {
        setReturnView(view);
        setHelpStartSlug(slug);
      }
      setSettingsOpen(false);
      setView('help');
    },
    [view],
  );

  const go = (next: View) => {
    setSettingsOpen(false);
    setView(next);
  };

  let content: ReactNode;
  switch (view) {
    case 'workflow':
      content = (
        <ScreenErrorBoundary>
          <GuidedFlow />
        </ScreenErrorBoundary>
      );
      break;
    case 'audit':
      content = (
        <RecordsView
          records={records}
          onOpenCalculator={() => go('calculator')}
          onSelectEntry={setSelectedEntry}
          onExport={() => {
            setRangeReportRequested(true);
            setSettingsOpen(true);
          }}
        />
      );
      break;
    case 'calculator':
      content = (
        // the coach mark takes the check's own width
        <div className="flex max-w-[52rem] flex-col gap-5">
          <CoachMark name="calculator" body={t('hint.calculator.body')} learnMoreSlug="article-50-overview" />
          <Article50Check
            onSaved={(entry) => {
              records.prependEntry(entry);
              setView('audit');
            }}
          />
        </div>
      );
      break;
    case 'help':
      content = <HelpCentre startSlug={helpStartSlug} onClose={() => setView(returnView)} />;
      break;
  }

  const chip = t('app.filesStayChip');
  const marked = (v: View) => !settingsOpen && view === v;
  return (
    <HelpOpenerContext.Provider value={openHelp}>
      <div className="app-surface flex h-full w-full flex-col text-ink-100">
        <header className="appbar" role="banner">
          <span className="appbar-name">{t('app.name')}</span>
          {chip !== '' && (
            <span className="appbar-chip">
              <i aria-hidden="true" />
              {chip}
            </span>
          )}
        </header>
        <div className="flex min-h-0 flex-1">
          <aside className="side-rail">
            <div className="side-brand">
              <EmblemImage size={32} alt={t('app.name')} />
              <ProductName name={t('app.name')} />
            </div>
            <nav aria-label={t('app.name')}>
              <NavEntry tour="hero" icon="lumet" label={t('nav.lumetFile')} active={marked('workflow')} onClick={() => go('workflow')} />
              <NavEntry tour="audit" icon="records" label={t('nav.records')} active={marked('audit')} onClick={() => go('audit')} />
              <NavEntry
                tour="calculator"
                icon="calc"
                label={t('nav.calculator')}
                active={marked('calculator')}
                onClick={() => go('calculator')}
              />
              <div className="side-group">{t('nav.setup')}</div>
              <NavEntry
                tour="settings"
                icon="you"
                label={t('nav.planAndLook')}
                active={settingsOpen}
                named
                onClick={() => setSettingsOpen(true)}
              />
              <NavEntry tour="help" icon="help" label={t('nav.help')} active={marked('help')} onClick={() => openHelp()} />
            </nav>
          </aside>
          <main className="min-w-0 flex-1 overflow-y-auto" data-view={view}>
            {content}
          </main>
        </div>
        {selectedEntry && (
          <EntryDialog
            entry={selectedEntry}
            onClose={() => setSelectedEntry(null)}
            onViewAssessment={() => {
              setSelectedEntry(null);
              go('calculator');
            }}
            onAttestationCreated={records.appendAttestation}
          />
        )}
        {settingsOpen && (
          <SettingsDialog
            openRange={rangeReportRequested}
            onOpenHelp={() => openHelp()}
            onReplayTour={() => {
              setSettingsOpen(false);
              onboarding.replayTour();
            }}
            onResetOnboarding={() => {
              void onboarding.resetOnboarding().then((done) => {
                if (done) setSettingsOpen(false);
              });
            }}
            updateCheck={updateCheck}
          />
        )}
        {updateCheck.available && <UpdateDialog update={updateCheck.available} onLater={updateCheck.dismiss} />}
        {onboarding.shouldShowWelcome && <WelcomeDialog onStartTour={onboarding.startTour} onSkip={onboarding.skipOnboarding} />}
        {onboarding.tourActive && (
          <GuidedTour step={onboarding.currentStep} onNext={onboarding.nextStep} onBack={onboarding.prevStep} onSkip={onboarding.endTour} />
        )}
      </div>
    </HelpOpenerContext.Provider>
  );
}
