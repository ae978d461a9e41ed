// Facts about one log entry shown by the stamp and ready screens, and the short form of hex texts.

import { useEffect, useState } from 'react';

import { getAuditEntries, getPublicKey } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';
import { dateLocale, type LanguageCode } from '../i18n/translate';

// The entry is looked for among this many of the newest records.
export const FACTS_LIMIT = 500;

export interface EntryFacts {
  fingerprint?: string;
  time?: string;
  publicKey?: string;
}

// A long hex text as its first eight and last eight characters in groups of four; short texts
// are shown whole and a missing one as "".
export function groupHex(text: string | null | undefined): string {
  if (!text) return '';
  if (text.length <= 16) return text;
  return `${text.slice(0, 4)} ${text.slice(4, 8)} … ${text.slice(-8, -4)} ${text.slice(-4)}`;
}

// The log time as a local date and time in the language's locale; an unreadable one gives none.
export function entryTime(timestamp: string, language: LanguageCode): string | undefined {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return undefined;
  return new Intl.DateTimeFormat(dateLocale(language), {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  }).format(date);
}

const none: EntryFacts = {};

// Loads the entry's fingerprint and time and the identity's public key. Each stays absent until
// known; failures leave it absent. Facts of another entry are never shown.
export function useEntryFacts(entryId: number | null | undefined): EntryFacts {
  const { language } = useTranslation();
  const [loaded, setLoaded] = useState<{ entryId: number; facts: EntryFacts } | null>(null);

  useEffect(() => {
    if (entryId === null || entryId === undefined) return;
    let current = true;
    const entry = getAuditEntries(FACTS_LIMIT).then(
      (entries) => entries.find((e) => e.id === entryId),
      () => undefined,
    );
    const key = getPublicKey().then(
      (hex) => hex,
      () => undefined,
    );
    Promise.all([entry, key]).then(([record, publicKey]) => {
      if (!current) return;
      setLoaded({
        entryId,
        facts: {
          fingerprint: record?.sha256 || undefined,
          time: record ? entryTime(record.timestamp, language) : undefined,
          publicKey: publicKey || undefined,
        },
      });
    });
    return () => {
      current = false;
    };
  }, [entryId, language]);

  return loaded !== null && loaded.entryId === entryId ? loaded.facts : none;
}
