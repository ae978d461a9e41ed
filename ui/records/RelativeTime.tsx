import { formatDistance } from 'date-fns';

import { useTranslation } from '../i18n/TranslationProvider';
import { dateLocale } from '../i18n/translate';

// "5 minutes ago", "in about 2 hours": the date library's English wording in every language.
// A timestamp that cannot be read is shown as it is.
export function relativeTimeText(timestamp: string, now: number | Date = Date.now()): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  return formatDistance(date, now, { addSuffix: true });
}

export function RelativeTime(props: { timestamp: string; now?: number | Date }) {
  const { language } = useTranslation();
  const date = new Date(props.timestamp);
  const valid = !Number.isNaN(date.getTime());
  return (
    <time dateTime={props.timestamp} title={valid ? date.toLocaleString(dateLocale(language)) : undefined}>
      {relativeTimeText(props.timestamp, props.now)}
    </time>
  );
}
