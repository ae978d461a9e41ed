import { useTranslation } from '../i18n/TranslationProvider';
import { useCopied } from '../api/clipboard';
import { CheckIcon, CopyIcon } from '../icons';

// The entry's fingerprint, shortened; a click copies it whole.
export function HashCopyButton({ hash }: { hash: string | null | undefined }) {
  const { translate: t } = useTranslation();
  const { copied, copy } = useCopied();
  if (!hash) return <span className="mono4e">—</span>;
  return (
    <button type="button" className="hash4 mono4e" title={t('audit.hashCopyTitle', { hash })} onClick={() => copy(hash)}>
      {copied ? t('audit.hashCopied') : `${hash.slice(0, 8)}…`}
    </button>
  );
}

export function CopyCaptionButton({ text }: { text: string }) {
  const { translate: t } = useTranslation();
  const { copied, copy } = useCopied();
  return (
    <button type="button" className="ebtn4" onClick={() => copy(text)}>
      {copied ? <CheckIcon size={14} /> : <CopyIcon size={14} />}
      {t(copied ? 'disclosure.copied' : 'disclosure.copy')}
    </button>
  );
}
