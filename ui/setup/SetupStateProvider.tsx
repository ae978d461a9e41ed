// The one setup state of the front end: the last status and progress replies, the operations on
// them, and the single ticker that follows a running download for every panel at once.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import {
  setupCancel,
  setupProgress,
  setupStart,
  setupStatus,
  type SetupProgress,
  type SetupRunState,
  type SetupStatus,
} from '../api/commands';

export const SETUP_POLL_MS = 500;

export interface SetupState {
  // null until the first reply
  status: SetupStatus | null;
  progress: SetupProgress | null;
  // Reads the status again; a failure keeps the old one.
  refresh: () => void;
  // Starts a run (`clean` first removes partial downloads) and reads the progress once.
  start: (clean?: boolean) => Promise<void>;
  // Asks the running download to stop; the new state arrives through polling.
  cancel: () => Promise<void>;
}

// Outside a provider nothing is known, so panels stay hidden.
const inert: SetupState = {
  status: null,
  progress: null,
  refresh: () => {},
  start: async () => {},
  cancel: async () => {},
};

const SetupContext = createContext<SetupState>(inert);

// Polls may overlap when the back end is slow: a reply is kept only when it answers a request
// sent after the one whose reply was kept last.
function createOrder() {
  let sent = 0;
  let kept = 0;
  return {
    begin: () => ++sent,
    accept(n: number) {
      if (n <= kept) return false;
      kept = n;
      return true;
    },
  };
}

type ProgressSource = 'initial' | 'poll' | 'start';

export function SetupStateProvider(props: { children: ReactNode }) {
  const [status, setStatus] = useState<SetupStatus | null>(null);
  const [progress, setProgress] = useState<SetupProgress | null>(null);
  const live = useRef(true);
  const kept = useRef<SetupRunState | null>(null);
  const statusOrder = useRef(createOrder()).current;
  const progressOrder = useRef(createOrder()).current;

  const refresh = useCallback(() => {
    const n = statusOrder.begin();
    setupStatus().then(
      (reply) => {
        if (live.current && statusOrder.accept(n)) setStatus(reply);
      },
      () => {},
    );
  }, [statusOrder]);

  const readProgress = useCallback(
    (source: ProgressSource): Promise<void> => {
      const n = progressOrder.begin();
      return setupProgress().then(
        (reply) => {
          if (!live.current || !progressOrder.accept(n)) return;
          const before = kept.current;
          kept.current = reply.state;
          setProgress(reply);
          // a run that has ended changed what is installed
          if (reply.state !== 'running' && (before === 'running' || source === 'start')) refresh();
        },
        () => {},
      );
    },
    [progressOrder, refresh],
  );

  useEffect(() => {
    live.current = true;
    refresh();
    // a window reloaded during a download finds the run again
    void readProgress('initial');
    return () => {
      live.current = false;
    };
  }, [refresh, readProgress]);

  const running = progress?.state === 'running';
  useEffect(() => {
    if (!running) return;
    const ticker = setInterval(() => void readProgress('poll'), SETUP_POLL_MS);
    return () => clearInterval(ticker);
  }, [running, readProgress]);

  const start = useCallback(
    async (clean = false) => {
      try {
        await setupStart(clean);
      } catch (e) {
        console.error('starting the setup failed:', e);
        return;
      }
      if (live.current) await readProgress('start');
    },
    [readProgress],
  );

  const cancel = useCallback(async () => {
    try {
      await setupCancel();
    } catch (e) {
      console.error('cancelling the setup failed:', e);
    }
  }, []);

  const value = useMemo(
    () => ({ status, progress, refresh, start, cancel }),
    [status, progress, refresh, start, cancel],
  );
  return <SetupContext.Provider value={value}>{props.children}</SetupContext.Provider>;
}

export function useSetupState(): SetupState {
  return useContext(SetupContext);
}
