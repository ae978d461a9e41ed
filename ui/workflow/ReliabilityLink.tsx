import { useTranslation } from '../i18n/TranslationProvider';
import { useOpenHelp } from '../shell/helpOpener';

export const RELIABILITY_ARTICLE = 'how-reliable-is-the-ai-check';

// The link from a verdict display to the help article on how far the check can be trusted.
export function ReliabilityLink() {
  const { translate: t } = useTranslation();
  const openHelp = useOpenHelp();
  const text = t('hint.reliabilityLink');
  if (text === '') return null;
  return (
    <button type="button" className="linkl4" onClick={() => openHelp(RELIABILITY_ARTICLE)}>
      {text}
    </button>
  );
}
