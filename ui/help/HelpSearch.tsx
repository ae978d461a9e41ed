import { useEffect, useMemo, useRef, useState } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { MIN_QUERY, searchEntriesFor, searchHelp } from './search';

export function HelpSearch(props: { onNavigate: (slug: string) => void }) {
  const { translate: t, language } = useTranslation();
  const [text, setText] = useState('');
  const box = useRef<HTMLDivElement>(null);

  const open = text.length >= MIN_QUERY;
  const results = useMemo(() => (open ? searchHelp(searchEntriesFor(language), text) : []), [open, language, text]);

  // a press anywhere outside the box empties the field
  const holdsText = text !== '';
  useEffect(() => {
    if (!holdsText) return;
    const press = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setText('');
    };
    document.addEventListener('mousedown', press);
    return () => document.removeEventListener('mousedown', press);
  }, [holdsText]);

  const choose = (slug: string) => {
    setText('');
    props.onNavigate(slug);
  };

  return (
    <div className="help4-search" ref={box}>
      <svg className="help4-mag" viewBox="0 0 24 24" aria-hidden="true">
        <circle cx="11" cy="11" r="7" />
        <path d="m20 20-3.5-3.5" />
      </svg>
      <input
        type="search"
        value={text}
        placeholder={t('helpCenter.searchPlaceholder')}
        aria-label={t('helpCenter.searchPlaceholder')}
        onChange={(e) => setText(e.target.value)}
      />
      {open && (
        <div className="help4-drop">
          {results.length === 0 ? (
            <p className="help4-nohit">{t('helpCenter.searchNoResults', { query: text })}</p>
          ) : (
            results.map((r) => (
              <button key={r.slug} type="button" className="help4-hit" onClick={() => choose(r.slug)}>
                <span className="help4-hit-t">{r.title}</span>
                {r.matchContext && <span className="help4-hit-c">{r.matchContext}</span>}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}
