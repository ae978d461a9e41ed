// Lets the entry dialog know while an identity modal of one of its parts is shown, so that
// Escape and backdrop clicks leave the dialog alone meanwhile.

import { createContext, useContext, useLayoutEffect } from 'react';

import { useIdentityGate, type IdentityGate } from '../identity';

// Called with true when a modal appears and false when it goes.
export const ModalTrackerContext = createContext<(open: boolean) => void>(() => {});

export function useTrackModal(shown: boolean) {
  const report = useContext(ModalTrackerContext);
  useLayoutEffect(() => {
    if (!shown) return;
    report(true);
    return () => report(false);
  }, [shown, report]);
}

// The shared identity check, with its modal reported to the entry dialog.
export function useTrackedIdentityGate(): IdentityGate {
  const gate = useIdentityGate();
  useTrackModal(gate.shown);
  return gate;
}
