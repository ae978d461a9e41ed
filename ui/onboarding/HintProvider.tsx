import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import { hintPriority, hintKey } from './keys';
import { readSeen, writeSettings } from './settingsStore';

export interface HintRegistry {
  // the one coach mark that may show now
  activeHint: string | null;
  register: (name: string) => void;
  unregister: (name: string) => void;
}

const HintContext = createContext<HintRegistry>({ activeHint: null, register: () => {}, unregister: () => {} });

// Keeps the coach marks waiting to be shown; only the highest-ranked one shows at a time.
export function HintProvider({ children }: { children: ReactNode }) {
  const [waiting, setWaiting] = useState<ReadonlySet<string>>(() => new Set());

  const register = useCallback((name: string) => {
    setWaiting((s) => (s.has(name) ? s : new Set(s).add(name)));
  }, []);
  const unregister = useCallback((name: string) => {
    setWaiting((s) => {
      if (!s.has(name)) return s;
      const next = new Set(s);
      next.delete(name);
      return next;
    });
  }, []);

  const activeHint = hintPriority.find((name) => waiting.has(name)) ?? null;
  const registry = useMemo(() => ({ activeHint, register, unregister }), [activeHint, register, unregister]);
  return <HintContext.Provider value={registry}>{children}</HintContext.Provider>;
}

export function useHintRegistry(): HintRegistry {
  return useContext(HintContext);
}

// One coach mark's state; it lives with the screen that draws the mark and is read afresh
// each time that screen is drawn.
export function useHint(name: string): { shouldShow: boolean; dismiss: () => Promise<boolean> } {
  const { activeHint, register, unregister } = useHintRegistry();
  // null while the setting is being read
  const [seen, setSeen] = useState<boolean | null>(null);
  const key = hintKey(name);

  useEffect(() => {
    let gone = false;
    setSeen(null);
    readSeen(key).then((value) => {
      if (!gone) setSeen(value);
    });
    return () => {
      gone = true;
    };
  }, [key]);

  useEffect(() => {
    if (seen !== false) return;
    register(name);
    return () => unregister(name);
  }, [seen, name, register, unregister]);

  const dismiss = useCallback(async () => {
    if (!(await writeSettings([[key, 'true']]))) return false;
    setSeen(true);
    return true;
  }, [key]);

  return { shouldShow: seen === false && activeHint === name, dismiss };
}
