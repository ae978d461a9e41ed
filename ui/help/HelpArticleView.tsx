import { useTranslation } from '../i18n/TranslationProvider';
import { helpContent } from './content';
import { MarkdownArticle } from './MarkdownArticle';

// A translated reference page says under its notice that the English page is the one to rely on.
export function withReviewNotice(text: string, file: string, language: string, notice: string): string {
  if (language === 'en' || !file.startsWith('article-50/')) return text;
  const lines = text.split('\n');
  const quote = lines.findIndex((l) => l.startsWith('>'));
  if (quote < 0) return text;
  let end = quote;
  while (end + 1 < lines.length && lines[end + 1].startsWith('>')) end += 1;
  lines.splice(end + 1, 0, '>', `> ${notice}`);
  return lines.join('\n');
}

export function HelpArticleView(props: { slug: string; onNavigate: (slug: string) => void; animate: boolean }) {
  const { translate: t, language } = useTranslation();
  const entry = helpContent.findArticle(props.slug, language);
  const raw = entry ? helpContent.articleText(entry.file, language) : undefined;
  const text = entry && raw !== undefined ? withReviewNotice(raw, entry.file, language, t('help.legalReviewNotice')) : raw;
  return (
    <div className="help4-col">
      <article className={props.animate ? 'help4-card animate-fade-in' : 'help4-card'}>
        {text !== undefined ? (
          <MarkdownArticle text={text} onNavigate={props.onNavigate} />
        ) : (
          <p className="help4-none">{t('helpCenter.noArticle')}</p>
        )}
      </article>
    </div>
  );
}
