import { useTranslation } from '../i18n/TranslationProvider';
import { helpContent, LICENCES_SLUG } from './content';
import { HelpArticleView } from './HelpArticleView';
import { HelpSearch } from './HelpSearch';
import { HelpSidebar } from './HelpSidebar';
import { HelpLicences } from './LicencesSlot';
import { useHelpHistory } from './useHelpHistory';
import './help.css';

function HelpBreadcrumb(props: { title?: string; onBack: () => void }) {
  const { translate: t } = useTranslation();
  return (
    <div className="help4-crumb">
      <button type="button" className="help4-back" onClick={props.onBack}>
        <svg viewBox="0 0 24 24" aria-hidden="true">
          <path d="M19 12H5M12 19l-7-7 7-7" />
        </svg>
        {t('helpCenter.back')}
      </button>
      {props.title && (
        <>
          <span className="help4-sep" aria-hidden="true">
            /
          </span>
          <span className="help4-crumbt" title={props.title}>
            {props.title}
          </span>
        </>
      )}
    </div>
  );
}

export function HelpCentre(props: { startSlug?: string; onClose: () => void }) {
  const { translate: t, language } = useTranslation();
  const history = useHelpHistory(props.startSlug, props.onClose);
  const { slug } = history;
  const licences = slug === LICENCES_SLUG;
  const title = licences ? t('settings.about.licences') : helpContent.findArticle(slug, language)?.title;

  return (
    <section className="help4" data-slug={slug}>
      <div className="help4-bar">
        <HelpBreadcrumb title={title} onBack={history.back} />
        <HelpSearch onNavigate={history.navigate} />
      </div>
      <div className="help4-body">
        <HelpSidebar current={slug} onNavigate={history.navigate} />
        {/* rebuilt, and so back at its top, for every page of the history */}
        <div key={`${history.depth}:${slug}`} className="help4-pane">
          {licences ? (
            <div className={history.fading ? 'animate-fade-in' : undefined}>
              <HelpLicences onBack={history.back} />
            </div>
          ) : (
            <HelpArticleView slug={slug} onNavigate={history.navigate} animate={history.fading} />
          )}
        </div>
      </div>
    </section>
  );
}
