// "Only the reply to the latest request counts": each request takes a token; a reply is used
// only while its token is still the latest one.

import { useEffect, useRef } from 'react';

export type LatestToken = number;

export interface Latest {
  // Starts a request; every earlier token stops being the latest.
  begin(): LatestToken;
  isLatest(token: LatestToken): boolean;
  // Makes every token given so far stale (for example when the screen goes away).
  cancel(): void;
}

export function createLatest(): Latest {
  let sequence = 0;
  let current = 0;
  return {
    begin() {
      current = ++sequence;
      return current;
    },
    isLatest(token) {
      return token !== 0 && token === current;
    },
    cancel() {
      current = 0;
    },
  };
}

// One guard for the lifetime of the component; replies that arrive after it is gone are stale.
export function useLatest(): Latest {
  const ref = useRef<Latest | null>(null);
  if (ref.current === null) ref.current = createLatest();
  const latest = ref.current;
  useEffect(() => latest.cancel, [latest]);
  return latest;
}
