import { useEffect, useRef, useState } from 'react';

import { getAppSetting } from '../api/commands';
import { openUrl } from '../api/shell';
import { HandleClaimDialog } from '../handle/HandleClaimDialog';
import { useTranslation } from '../i18n/TranslationProvider';
import { isHttpsUrl } from '../updater/version';

export const HANDLE_KEY = 'claimed_handle';
export const HANDLE_URL_KEY = 'claimed_handle_url';

// The public handle, if one was claimed, or the way to claim one.
export function PublicHandleSection() {
  const { translate: t } = useTranslation();
  const [handle, setHandle] = useState<string | null>(null);
  const [url, setUrl] = useState<string | null>(null);
  const [claiming, setClaiming] = useState(false);
  // a claim made here wins over stored values that are still being read
  const claimed = useRef(false);

  useEffect(() => {
    let gone = false;
    const read = (key: string, keep: (value: string) => void) =>
      getAppSetting(key).then(
        (value) => {
          if (!gone && !claimed.current && typeof value === 'string' && value !== '') keep(value);
        },
        () => {},
      );
    void read(HANDLE_KEY, setHandle);
    // an address that is not https: is no link
    void read(HANDLE_URL_KEY, (value) => setUrl(isHttpsUrl(value) ? value : null));
    return () => {
      gone = true;
    };
  }, []);

  const onClaimed = (newHandle: string, newUrl: string) => {
    claimed.current = true;
    setHandle(newHandle);
    setUrl(isHttpsUrl(newUrl) ? newUrl : null);
  };

  const openProfile = () => {
    if (url !== null) openUrl(url).catch(() => {});
  };

  return (
    <>
      {handle !== null ? (
        <div className="flex flex-col gap-3">
          <div className="set4-box">
            <p className="text-sm font-semibold text-[color:var(--m-ink)]">{t('handle.alreadyClaimedTitle')}</p>
            <p className="font-mono text-sm text-[color:var(--m-ink)]">@{handle}</p>
            {url !== null && <p className="break-all text-xs text-[color:var(--m-mute)]">{url}</p>}
          </div>
          {url !== null && (
            <div>
              <button type="button" className="btn4 set4-quiet" onClick={openProfile}>
                {t('handle.openProfile')}
              </button>
            </div>
          )}
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <p className="set4-note">{t('handle.notClaimedBody')}</p>
          <div>
            <button type="button" className="btn4 set4-quiet" onClick={() => setClaiming(true)}>
              {t('handle.claimButton')}
            </button>
          </div>
        </div>
      )}
      {claiming && <HandleClaimDialog onClose={() => setClaiming(false)} onClaimed={onClaimed} />}
    </>
  );
}
