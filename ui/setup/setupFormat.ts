// Pure pieces of the setup panel: the merged display rows, size texts, saved bytes and the
// wording of a failed run.

import type { SetupFailure, SetupItemProgress, SetupPhase, SetupStatus } from '../api/commands';
import type { Translate } from '../i18n/translate';

// One row of the panel; the two image models show as one `image` row.
export interface DisplayItem {
  id: string;
  phase: SetupPhase;
  done: number;
  total: number;
}

const imageIds = new Set(['image_cf', 'image_vav']);

function mergedPhase(images: readonly SetupItemProgress[]): SetupPhase {
  if (images.some((i) => i.phase === 'failed')) return 'failed';
  const active = images.find((i) => i.phase === 'downloading' || i.phase === 'verifying');
  if (active) return active.phase;
  return images.every((i) => i.phase === 'done') ? 'done' : 'pending';
}

export function mergeImageItems(items: readonly SetupItemProgress[]): DisplayItem[] {
  const images = items.filter((i) => imageIds.has(i.id));
  const others = items.filter((i) => !imageIds.has(i.id)).map((i) => ({ ...i }));
  if (images.length === 0) return others;
  const image: DisplayItem = {
    id: 'image',
    phase: mergedPhase(images),
    done: images.reduce((sum, i) => sum + i.done, 0),
    total: images.reduce((sum, i) => sum + i.total, 0),
  };
  return [image, ...others];
}

// Decimal units: 1.2 GB from 10^9 bytes on, else whole megabytes and never less than 1 MB.
export function formatSetupSize(bytes: number): string {
  if (bytes >= 1_000_000_000) return `${(bytes / 1_000_000_000).toFixed(1)} GB`;
  return `${Math.max(1, Math.round(bytes / 1_000_000))} MB`;
}

// Bytes of partial downloads that a resumed run keeps.
export function savedBytes(status: SetupStatus): number {
  return status.items.reduce((sum, i) => (i.installed ? sum : sum + i.partial), 0);
}

export function itemLabelKey(id: string): string {
  return id === 'audio' || id === 'ffmpeg' ? `setup.item.${id}` : 'setup.item.image';
}

// Width of a row's bar, 0 to 100.
export function itemPercent(item: DisplayItem): number {
  if (item.phase === 'done') return 100;
  if (item.total <= 0) return 0;
  return Math.min(100, Math.round((item.done / item.total) * 100));
}

export function itemStateText(item: DisplayItem, t: Translate): string {
  switch (item.phase) {
    case 'downloading':
      return t('setup.progressOf', { done: formatSetupSize(item.done), total: formatSetupSize(item.total) });
    case 'verifying':
      return t('setup.verifying');
    case 'extracting':
      return t('setup.extracting');
    case 'done':
      return t('setup.itemDone');
    case 'failed':
      return t('setup.itemFailed');
    default:
      return t('setup.waiting');
  }
}

export function setupErrorText(error: SetupFailure, t: Translate): string {
  const code: string = error.code;
  if (code === 'disk-full') {
    return t('setup.error.diskFull', { needed: formatSetupSize(error.needed), free: formatSetupSize(error.free) });
  }
  if (code.startsWith('http-')) return t('setup.error.http', { code: code.slice('http-'.length) });
  if (code === 'network' || code === 'hash-mismatch' || code === 'extract' || code === 'no-digest') {
    return t(`setup.error.${code}`);
  }
  return t('setup.error.io');
}
