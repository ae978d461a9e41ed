// Renders its children in one language, as if it had been stored; nothing is stored back.

import { useCallback, type ReactNode } from 'react';

import type { LanguageCode } from '../i18n/translate';
import { TranslationProvider } from '../i18n/TranslationProvider';

const storeNothing = () => Promise.resolve();

export function InLanguage({ language, children }: { language: LanguageCode | null; children: ReactNode }) {
  const readLanguage = useCallback(() => Promise.resolve(language), [language]);
  return (
    <TranslationProvider readLanguage={readLanguage} storeLanguage={storeNothing}>
      {children}
    </TranslationProvider>
  );
}
