// Thumbnails of the Records rows: one preview request at a time across all rows, and each path
// asked for at most once while the page lives.

import { filePreview } from '../api/commands';

// A data address, or null when the file has no thumbnail or its preview failed.
export type Thumbnail = string | null;

const cache = new Map<string, Thumbnail>();
const pending = new Map<string, Promise<Thumbnail>>();
let queueTail: Promise<unknown> = Promise.resolve();

// The thumbnail already known for a path: undefined while it has not been loaded.
export function cachedThumbnail(path: string): Thumbnail | undefined {
  return cache.get(path);
}

// Queues the preview of a path behind every earlier request; a path already known or already
// queued is not asked for again.
export function loadThumbnail(path: string): Promise<Thumbnail> {
  if (cache.has(path)) return Promise.resolve(cache.get(path) ?? null);
  const queued = pending.get(path);
  if (queued) return queued;
  const request = queueTail
    .then(() => filePreview(path))
    .then((preview) => preview?.thumbnail ?? null)
    .catch(() => null)
    .then((thumbnail) => {
      cache.set(path, thumbnail);
      pending.delete(path);
      return thumbnail;
    });
  pending.set(path, request);
  queueTail = request;
  return request;
}
