import { useEffect, useState, type ReactNode } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { licenceIds, licences, type LicenceModule, type LicencePackage } from './licenceModule';
import './licences.css';

export interface LicencesScreenProps {
  // the back action; the screen shows its Back button only outside the Help Centre
  onBack?: () => void;
  inHelp?: boolean;
}

// The list itself is an English document whatever the interface language.
export function LicencesScreen({ onBack, inHelp = false }: LicencesScreenProps) {
  const { translate: t } = useTranslation();
  const [module, setModule] = useState<LicenceModule | null>(() => licences.current());
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    if (module) return;
    let gone = false;
    licences.load().then(
      (m) => {
        if (!gone) setModule(m);
      },
      (e: unknown) => {
        console.error('loading the licence list failed:', e);
        if (!gone) setFailed(true);
      },
    );
    return () => {
      gone = true;
    };
    // once per screen; a module loaded earlier in the run is there from the first draw
  }, []);

  return (
    <section className="lic4" data-testid="licences-screen">
      <header className="lic4-head">
        {!inHelp && (
          <button type="button" className="lic4-back" onClick={onBack}>
            <span aria-hidden="true">←</span> {t('helpCenter.back')}
          </button>
        )}
        <h1 className="title4">{t('settings.about.licences')}</h1>
      </header>
      {failed && (
        <p className="lic4-failed" role="status">
          The licence list could not be loaded.
        </p>
      )}
      {module && <LicenceDocument module={module} />}
    </section>
  );
}

function LicenceDocument({ module }: { module: LicenceModule }) {
  return (
    <div className="lic4-doc" lang="en">
      {module.g1.map((entry, i) =>
        'heading' in entry ? (
          <h2 key={i} className="lic4-heading">
            {entry.heading}
          </h2>
        ) : (
          <div key={i} className="lic4-para">
            <p>{entry.text}</p>
            {entry.full !== undefined && (
              <Collapsible summary={<span>{fullTextTitle(entry.text)}</span>}>
                <TextBlock text={module.texts[entry.full]} />
              </Collapsible>
            )}
          </div>
        ),
      )}
      <div className="lic4-list" data-testid="licence-list">
        {module.packages.map((p) => (
          <LicencePackageRow key={`${p.eco}:${p.name}:${p.version}`} pkg={p} module={module} />
        ))}
      </div>
    </div>
  );
}

const FULL_TEXT_NAMES = ['MIT License', 'Apache License 2.0'];

// The first licence name the paragraph mentions.
function fullTextTitle(text: string): string {
  let best: { at: number; name: string } | null = null;
  for (const name of FULL_TEXT_NAMES) {
    const at = text.indexOf(name);
    if (at >= 0 && (best === null || at < best.at)) best = { at, name };
  }
  return best?.name ?? 'Licence text';
}

function plainRepo(repo: string): string {
  return repo.replace(/^git\+/, '').replace(/\.git$/, '');
}

export function LicencePackageRow({ pkg, module }: { pkg: LicencePackage; module: LicenceModule }) {
  return (
    <div data-testid="licence-package">
      <Collapsible
        summary={
          <>
            <span>
              <span className="lic4-name">{pkg.name}</span> <span className="lic4-small">{pkg.version}</span>
            </span>
            <span className="lic4-small lic4-licence">{pkg.licence ?? 'no licence field'}</span>
          </>
        }
      >
        <PackageBody pkg={pkg} module={module} />
      </Collapsible>
    </div>
  );
}

function PackageBody({ pkg, module }: { pkg: LicencePackage; module: LicenceModule }) {
  const { translate: t } = useTranslation();
  const standardIds = pkg.files.length === 0 ? [...new Set(licenceIds(pkg.licence ?? ''))].filter((id) => module.standard[id]) : [];
  return (
    <div className="lic4-body">
      {pkg.source !== undefined && (
        <>
          <p className="lic4-line" data-testid="licence-version">
            {t('settings.about.version')} {pkg.version}
          </p>
          <p className="lic4-line" data-testid="licence-source">
            {t('settings.about.licencesSource')} {pkg.source}
          </p>
          {pkg.authors !== undefined && (
            <p className="lic4-line" data-testid="licence-authors">
              {t('settings.about.licencesAuthors')} {pkg.authors.join(', ')}
            </p>
          )}
        </>
      )}
      {pkg.repo !== '' && <p className="lic4-line">Source: {plainRepo(pkg.repo)}</p>}
      {pkg.files.map((f, i) => (
        <div key={i}>
          <p className="lic4-small lic4-line">{f.file}</p>
          <TextBlock text={module.texts[f.text]} />
        </div>
      ))}
      {standardIds.map((id) => (
        <div key={id}>
          <p className="lic4-small lic4-line">
            The package ships no licence file. Standard {id} text (as shipped by {module.standard[id].from}):
          </p>
          <TextBlock text={module.texts[module.standard[id].text]} />
        </div>
      ))}
    </div>
  );
}

// A row that builds its body only while open.
function Collapsible({ summary, children }: { summary: ReactNode; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="lic4-row">
      <button type="button" className="lic4-summary" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span className="lic4-marker" aria-hidden="true">
          {open ? '–' : '+'}
        </span>
        <span className="lic4-summary-text">{summary}</span>
      </button>
      {open && children}
    </div>
  );
}

function TextBlock({ text }: { text: string | undefined }) {
  return (
    <pre className="lic4-text" tabIndex={0}>
      {text ?? ''}
    </pre>
  );
}
