import { useTranslation } from '../i18n/TranslationProvider';
import { helpContent } from './content';

export function HelpSidebar(props: { current: string; onNavigate: (slug: string) => void }) {
  const { translate: t, language } = useTranslation();
  return (
    <nav className="help4-side" aria-label={t('helpCenter.title')}>
      {helpContent.index(language).sections.map((section) => (
        <div key={section.id} className="help4-sec">
          <h2 className="help4-sech">
            {t(section.id === 'help' ? 'helpCenter.sections.help' : 'helpCenter.sections.article50')}
          </h2>
          {section.articles.map((a) => {
            const on = a.slug === props.current;
            return (
              <button
                key={a.slug}
                type="button"
                className={on ? 'help4-item on' : 'help4-item'}
                aria-current={on ? 'page' : undefined}
                onClick={() => props.onNavigate(a.slug)}
              >
                {a.title}
              </button>
            );
          })}
        </div>
      ))}
    </nav>
  );
}
