import { useCopied } from '../api/clipboard';
import { useTranslation } from '../i18n/TranslationProvider';
import { CheckIcon, CopyIcon } from '../icons';

// The recovery words, numbered in reading order, four to a row, with a button that copies them.
export function RecoveryPhraseGrid({ words }: { words: readonly string[] }) {
  const { translate: t } = useTranslation();
  // a failed write changes nothing, and the words go nowhere else
  const { copied, copy } = useCopied();
  const copyAll = () => copy(words.join(' '));

  return (
    <div className="flex flex-col gap-2">
      <ol className="grid grid-cols-4 gap-2">
        {words.map((word, i) => (
          <li
            key={i}
            className="flex flex-col items-center gap-0.5 rounded-lg border border-line/10 bg-tint/5 px-1 py-1.5"
          >
            <span className="font-mono text-[0.65rem] leading-none text-[color:var(--m-mute)]">{i + 1}</span>
            <span className="break-all text-center font-mono text-sm font-medium text-[color:var(--m-ink)]">{word}</span>
          </li>
        ))}
      </ol>
      <button
        type="button"
        className="btn4 w-full py-2 border border-line/10 bg-tint/5 text-[color:var(--m-soft)] hover:text-[color:var(--m-ink)]"
        onClick={copyAll}
      >
        {copied ? <CheckIcon /> : <CopyIcon />}
        {t(copied ? 'disclosure.copied' : 'identity.copyAllWords')}
      </button>
    </div>
  );
}
