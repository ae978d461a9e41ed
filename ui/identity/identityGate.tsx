import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';

import { identityExists } from '../api/commands';
import { useLatest } from '../api/latest';
import { IdentityModal } from './IdentityModal';

export interface IdentityGate {
  // Makes sure a signing identity exists before a signed action. Resolves true when the action
  // may go on (the identity existed, or the modal has just created it), false when the check
  // was dropped (a newer check, `reset`, or the caller went away); rejects with the failure
  // of `identity_exists`.
  ensure: () => Promise<boolean>;
  // The identity modal while it is needed, else null; the caller renders it.
  modal: ReactNode;
  // The modal is shown.
  shown: boolean;
  // Drops a running check and hides the modal; its `ensure` resolves false.
  reset: () => void;
}

// The identity check that every signed action makes first. The caller keeps the values of its
// screen in the code after `await ensure()`, so they are the ones from before the modal.
export function useIdentityGate(): IdentityGate {
  const latest = useLatest();
  const [shown, setShown] = useState(false);
  const waiting = useRef<((goOn: boolean) => void) | null>(null);

  const settle = useCallback((goOn: boolean) => {
    const resolve = waiting.current;
    waiting.current = null;
    resolve?.(goOn);
  }, []);

  useEffect(() => () => settle(false), [settle]);

  const reset = useCallback(() => {
    latest.cancel();
    settle(false);
    setShown(false);
  }, [latest, settle]);

  const ensure = useCallback(() => {
    reset();
    const token = latest.begin();
    return new Promise<boolean>((resolve, reject) => {
      waiting.current = resolve;
      identityExists().then(
        (exists) => {
          if (!latest.isLatest(token)) return;
          if (exists) settle(true);
          else setShown(true);
        },
        (failure: unknown) => {
          if (!latest.isLatest(token)) return;
          waiting.current = null;
          reject(failure);
        },
      );
    });
  }, [latest, reset, settle]);

  const complete = useCallback(() => {
    setShown(false);
    settle(true);
  }, [settle]);

  const modal = shown ? <IdentityModal onComplete={complete} /> : null;
  return { ensure, modal, shown, reset };
}
