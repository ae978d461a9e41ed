// Events between screens (window events) and subscriptions to the shell's event streams.

import { useEffect, type DependencyList } from 'react';

import type { UnlistenFn } from './transport';

// Dispatched once publish_to_network has answered; the detail is the entry id.
export const publishedEvent = 'kn-published';

export function dispatchPublished(entryId: number): void {
  window.dispatchEvent(new CustomEvent<number>(publishedEvent, { detail: entryId }));
}

// Calls the handler with the entry id of every publish; the returned function stops it.
export function onPublished(handler: (entryId: number) => void): () => void {
  const listener = (e: Event) => handler((e as CustomEvent<number>).detail);
  window.addEventListener(publishedEvent, listener);
  return () => window.removeEventListener(publishedEvent, listener);
}

function endQuietly(unlisten: UnlistenFn): void {
  void unlisten().catch((e: unknown) => console.error('ending a shell subscription failed', e));
}

// Holds a shell subscription (such as onDragDropEvent) while the component is mounted. The
// subscription completes asynchronously: one that completes after the component is gone is
// ended at once. A refused subscription is logged and leaves the component as it is.
export function useShellSubscription(subscribe: () => Promise<UnlistenFn>, deps: DependencyList): void {
  useEffect(() => {
    let gone = false;
    let unlisten: UnlistenFn | undefined;
    new Promise<UnlistenFn>((resolve) => resolve(subscribe())).then(
      (end) => {
        if (gone) endQuietly(end);
        else unlisten = end;
      },
      (e: unknown) => console.error('subscribing to a shell event failed', e),
    );
    return () => {
      gone = true;
      if (unlisten) endQuietly(unlisten);
    };
    // The caller's deps decide when the subscription is made again.
  }, deps);
}
