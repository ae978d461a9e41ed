import { useState } from 'react';

import { publishToNetwork, type PublishResult } from '../api/commands';
import { errorMessage, errorText } from '../api/errors';
import { dispatchPublished } from '../api/events';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import type { Translate } from '../i18n/translate';
import { CheckIcon, LineIcon, ShieldIcon } from '../icons';
import './publish.css';

export interface PublishBlockProps {
  entryId: number;
  compact?: boolean;
}

type Phase =
  | { phase: 'idle' }
  | { phase: 'consent' }
  | { phase: 'pending' }
  | { phase: 'success'; reply: PublishResult }
  | { phase: 'already' }
  | { phase: 'error'; message: string };

// The text for a failed publication: the service's refusal, an unreachable service, else the
// general mapping. The tests are case-sensitive and tried in this order.
export function publishErrorText(failure: unknown, t: Translate): string {
  const message = errorMessage(failure);
  if (message.includes('rejected') || message.includes('signature')) return t('publish.errorRejected');
  if (message.includes('network')) return t('publish.errorNetwork');
  return errorText(failure, t);
}

function GlobeIcon() {
  return (
    <LineIcon size={18}>
      <circle cx="12" cy="12" r="9" />
      <path d="M3 12h18M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9S9.5 5.6 12 3Z" />
    </LineIcon>
  );
}

function AlertIcon() {
  return (
    <LineIcon size={18}>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7.5v5M12 16.2h.01" />
    </LineIcon>
  );
}

// Consent, then publication of one log entry's signed verification record.
export function PublishBlock({ entryId, compact = false }: PublishBlockProps) {
  const { translate: t } = useTranslation();
  const [state, setState] = useState<Phase>({ phase: 'idle' });
  const latest = useLatest();

  const publish = () => {
    setState({ phase: 'pending' });
    const token = latest.begin();
    publishToNetwork(entryId).then(
      (reply) => {
        // The record is on the service whatever happens to this block, so other views hear of it.
        dispatchPublished(entryId);
        if (!latest.isLatest(token)) return;
        setState(reply.stored ? { phase: 'success', reply } : { phase: 'already' });
      },
      (e: unknown) => {
        if (latest.isLatest(token)) setState({ phase: 'error', message: publishErrorText(e, t) });
      },
    );
  };

  const toIdle = () => setState({ phase: 'idle' });
  const form = compact ? 'pub4 compact' : 'pub4';

  switch (state.phase) {
    case 'idle':
      return compact ? (
        <button type="button" className="btn4 sec" onClick={() => setState({ phase: 'consent' })}>
          {t('publish.buttonShort')}
        </button>
      ) : (
        <button type="button" className="pub4-row" onClick={() => setState({ phase: 'consent' })}>
          <GlobeIcon />
          {t('publish.buttonLabel')}
        </button>
      );
    case 'consent':
      return (
        <div className={`${form} pub4-consent`}>
          <div className="pub4-head">
            <ShieldIcon />
            <b>{t('publish.consentTitle')}</b>
          </div>
          <p>{t('publish.consentBody')}</p>
          <ul className="pub4-points">
            {['publish.consentPoint1', 'publish.consentPoint2', 'publish.consentPoint3'].map((key) => (
              <li key={key}>• {t(key)}</li>
            ))}
          </ul>
          <div className="pub4-btns">
            <button type="button" className="btn4 btn-primary" onClick={publish}>
              {t('publish.publishButton')}
            </button>
            <button type="button" className="btn4 pub4-cancel" onClick={toIdle}>
              {t('publish.cancelButton')}
            </button>
          </div>
        </div>
      );
    case 'pending':
      return (
        <div className={`${form} pub4-line`} role="status">
          <span className="pub4-spin" aria-hidden="true" />
          {t('publish.pending')}
        </div>
      );
    case 'success':
      return (
        <div className={`${form} pub4-done`}>
          <div className="pub4-line">
            <CheckIcon size={18} />
            <span>{t('publish.successId')}</span>
            <code className="pub4-id">{state.reply.id}</code>
          </div>
          <p className="pub4-note">{t('publish.successUrlNote')}</p>
        </div>
      );
    case 'already':
      return (
        <div className={`${form} pub4-done pub4-line`}>
          <CheckIcon size={18} />
          <span>{t('publish.alreadyPublished')}</span>
        </div>
      );
    case 'error':
      return (
        <div className={`${form} pub4-error`}>
          <div className="pub4-line" role="alert">
            <AlertIcon />
            <span>{state.message}</span>
          </div>
          <button type="button" className="pub4-back" onClick={toIdle}>
            {'← '}
            {t('publish.cancelButton')}
          </button>
        </div>
      );
  }
}
