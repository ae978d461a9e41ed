// The update check: one automatic check shortly after start, manual checks from the settings,
// and the newer version (if any) for the update dialog.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { fetchUpdateManifest, getAppSetting, setAppSetting } from '../api/commands';
import { appVersion } from '../api/shell';
import { isHttpsUrl, isNewerVersion } from './version';

export const ENABLED_KEY = 'updates_enabled';
export const LAST_CHECKED_KEY = 'updates_last_checked';
export const DEFERRED_UNTIL_KEY = 'updates_deferred_until';

export const AUTO_CHECK_DELAY_MS = 3_000;
export const LATER_DEFERRAL_MS = 86_400_000;

export interface AvailableUpdate {
  version: string;
  url: string;
}

export type CheckStatus = 'idle' | 'up-to-date' | 'error';

export interface UpdateCheckController {
  available: AvailableUpdate | null;
  lastChecked: Date | null;
  checking: boolean;
  checkStatus: CheckStatus;
  enabled: boolean;
  currentVersion: string;
  autoCheckScheduled: boolean;
  checkNow: () => Promise<void>;
  setEnabled: (on: boolean) => void;
  dismiss: () => void;
}

// The two values read from the manifest; an address that is not https: counts as none.
export function readManifest(text: string): AvailableUpdate {
  const doc: unknown = JSON.parse(text);
  const field = (o: unknown, key: string): unknown =>
    o !== null && typeof o === 'object' ? (o as Record<string, unknown>)[key] : undefined;
  const version = field(doc, 'version');
  const url = field(field(doc, 'windows'), 'url');
  return { version: typeof version === 'string' ? version : '', url: isHttpsUrl(url) ? url : '' };
}

function timeOf(text: string | null): Date | null {
  if (text === null) return null;
  const when = new Date(text);
  return Number.isNaN(when.getTime()) ? null : when;
}

// Created once by the shell; lives as long as the front end.
export function useUpdateCheckController(): UpdateCheckController {
  const [available, setAvailable] = useState<AvailableUpdate | null>(null);
  const [lastChecked, setLastChecked] = useState<Date | null>(null);
  const [checking, setChecking] = useState(false);
  const [checkStatus, setCheckStatus] = useState<CheckStatus>('idle');
  const [enabled, setEnabledState] = useState(true);
  const [currentVersion, setCurrentVersion] = useState('');
  const [autoCheckScheduled, setAutoCheckScheduled] = useState(false);

  const live = useRef(true);
  const version = useRef('');
  const enabledNow = useRef(true);
  const chosen = useRef(false); // the person's switch wins over a stored value read later
  const running = useRef(false);
  const scheduled = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelTimer = useCallback(() => {
    if (timer.current !== null) {
      clearTimeout(timer.current);
      timer.current = null;
    }
  }, []);

  const keepVersion = useCallback((text: unknown) => {
    version.current = typeof text === 'string' ? text : '';
    if (live.current) setCurrentVersion(version.current);
  }, []);

  const applyEnabled = useCallback(
    (on: boolean) => {
      enabledNow.current = on;
      setEnabledState(on);
      if (!on) {
        cancelTimer();
        setAvailable(null);
      }
    },
    [cancelTimer],
  );

  const runCheck = useCallback(
    async (automatic: boolean) => {
      if (running.current) return;
      running.current = true;
      setChecking(true);
      setCheckStatus('idle');
      try {
        if (version.current === '') keepVersion(await appVersion());
        // Without our own version any manifest would look newer.
        if (version.current === '') throw new Error('the app version is unknown');
        if (automatic) {
          const until = timeOf(await getAppSetting(DEFERRED_UNTIL_KEY));
          if (until !== null && until.getTime() > Date.now()) return;
        }
        const manifest = readManifest(await fetchUpdateManifest());
        const now = new Date();
        if (live.current) setLastChecked(now);
        await setAppSetting(LAST_CHECKED_KEY, now.toISOString());
        if (!live.current) return;
        // An automatic check that the person switched off meanwhile offers nothing.
        if (automatic && !enabledNow.current) return;
        if (manifest.version !== '' && manifest.url !== '' && isNewerVersion(manifest.version, version.current)) {
          setAvailable(manifest);
        } else {
          setCheckStatus('up-to-date');
        }
      } catch (e) {
        console.error('update check failed:', e);
        if (live.current) setCheckStatus('error');
      } finally {
        running.current = false;
        if (live.current) setChecking(false);
      }
    },
    [keepVersion],
  );

  useEffect(() => {
    live.current = true;
    appVersion().then(
      (text) => {
        if (version.current === '') keepVersion(text);
      },
      (e) => console.error('reading the app version failed:', e),
    );
    getAppSetting(ENABLED_KEY).then(
      (stored) => {
        if (live.current && !chosen.current && stored === 'false') applyEnabled(false);
      },
      (e) => console.error('reading the update setting failed:', e),
    );
    getAppSetting(LAST_CHECKED_KEY).then(
      (stored) => {
        const when = timeOf(stored);
        if (live.current && when !== null) setLastChecked((seen) => seen ?? when);
      },
      (e) => console.error('reading the last update check failed:', e),
    );
    if (enabledNow.current && !scheduled.current) {
      scheduled.current = true;
      setAutoCheckScheduled(true);
      timer.current = setTimeout(() => {
        timer.current = null;
        void runCheck(true);
      }, AUTO_CHECK_DELAY_MS);
    }
    return () => {
      live.current = false;
      // a remount (strict mode) may schedule again; a real unmount never comes back
      if (timer.current !== null) scheduled.current = false;
      cancelTimer();
    };
  }, [applyEnabled, cancelTimer, keepVersion, runCheck]);

  const checkNow = useCallback(() => runCheck(false), [runCheck]);

  const setEnabled = useCallback(
    (on: boolean) => {
      chosen.current = true;
      applyEnabled(on);
      setAppSetting(ENABLED_KEY, on ? 'true' : 'false').catch((e) =>
        console.error('storing the update setting failed:', e),
      );
    },
    [applyEnabled],
  );

  const dismiss = useCallback(() => {
    setAvailable(null);
    const until = new Date(Date.now() + LATER_DEFERRAL_MS).toISOString();
    setAppSetting(DEFERRED_UNTIL_KEY, until).catch((e) => console.error('storing the update deferral failed:', e));
  }, []);

  return useMemo(
    () => ({
      available,
      lastChecked,
      checking,
      checkStatus,
      enabled,
      currentVersion,
      autoCheckScheduled,
      checkNow,
      setEnabled,
      dismiss,
    }),
    [available, lastChecked, checking, checkStatus, enabled, currentVersion, autoCheckScheduled, checkNow, setEnabled, dismiss],
  );
}
