import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { dictionaries } from './dictionaries';
import { isLanguageCode, translateWith, type LanguageCode, type Translate, type Values } from './translate';

export interface TranslationService {
  translate: Translate;
  language: LanguageCode;
  setLanguage: (code: LanguageCode) => void;
}

function serviceFor(language: LanguageCode, setLanguage: (code: LanguageCode) => void): TranslationService {
  return {
    translate: (key: string, values?: Values) => translateWith(dictionaries, language, key, values),
    language,
    setLanguage,
  };
}

// English until a provider says otherwise, so a screen drawn outside one still shows texts.
const TranslationContext = createContext<TranslationService>(serviceFor('en', () => {}));

export function TranslationProvider(props: {
  readLanguage: () => Promise<unknown>;
  storeLanguage: (code: LanguageCode) => Promise<unknown>;
  children: ReactNode;
}) {
  const { readLanguage, storeLanguage } = props;
  const [language, setCurrent] = useState<LanguageCode>('en');
  const chosen = useRef(false);

  useEffect(() => {
    let gone = false;
    readLanguage().then(
      (stored) => {
        // a choice made while the read was under way wins
        if (!gone && !chosen.current && isLanguageCode(stored)) setCurrent(stored);
      },
      (e) => console.error('reading the language failed:', e),
    );
    return () => {
      gone = true;
    };
  }, [readLanguage]);

  const setLanguage = useCallback(
    (code: LanguageCode) => {
      chosen.current = true;
      setCurrent(code);
      storeLanguage(code).catch((e) => console.error('storing the language failed:', e));
    },
    [storeLanguage],
  );

  // the document's language follows the interface, for assistive technology
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  const service = useMemo(() => serviceFor(language, setLanguage), [language, setLanguage]);
  return <TranslationContext.Provider value={service}>{props.children}</TranslationContext.Provider>;
}

export function useTranslation(): TranslationService {
  return useContext(TranslationContext);
}

// The translation of a key where an element is drawn only when its text is not empty.
export function textIfAny(t: Translate, key: string, values?: Values): string {
  return t(key, values);
}
