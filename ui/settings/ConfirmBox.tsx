import { useTranslation } from '../i18n/TranslationProvider';

// A question with its confirm button and a dismiss button, in a settings row.
export function ConfirmBox(props: { className: string; note: string; confirmLabel: string; onConfirm: () => void; onDismiss: () => void }) {
  const { translate: t } = useTranslation();
  return (
    <div className={props.className}>
      <p className="set4-note">{props.note}</p>
      <div className="flex gap-2">
        <button type="button" className="btn4 btn-primary" onClick={props.onConfirm}>
          {props.confirmLabel}
        </button>
        <button type="button" className="btn4 set4-quiet" onClick={props.onDismiss}>
          {t('common.dismiss')}
        </button>
      </div>
    </div>
  );
}
