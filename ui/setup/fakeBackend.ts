// Test double of the four setup commands: replies come from `backend.status` and
// `backend.progress`, which a test sets; `setup_start` switches the run to running.

import { vi } from 'vitest';

import type { SetupItemProgress, SetupProgress, SetupRunState, SetupStatus } from '../api/commands';
export { deferred } from '../test/async';

export const MB = 1_000_000;

const sizes: [string, number][] = [
  ['image_cf', 22_880_466],
  ['image_vav', 198_631_264],
  ['audio', 378_551_083],
  ['ffmpeg', 114_768_076],
];

// A status with nothing installed; `saved` bytes sit in the audio model's partial download.
export function makeStatus(opts: { ready?: boolean; saved?: number; free?: number } = {}): SetupStatus {
  const ready = opts.ready ?? false;
  return {
    items: sizes.map(([id, size]) => ({
      id,
      installed: ready,
      size,
      partial: !ready && id === 'audio' ? (opts.saved ?? 0) : 0,
      installable: true,
    })),
    ready,
    image_ready: ready,
    audio_ready: ready,
    video_ready: ready,
    missing_bytes: ready ? 0 : 714_830_889 - (opts.saved ?? 0),
    total_bytes: 714_830_889,
    free_bytes: opts.free ?? 50_000 * MB,
  };
}

export function makeProgress(
  state: SetupRunState,
  opts: { items?: SetupItemProgress[]; code?: string; needed?: number; free?: number } = {},
): SetupProgress {
  return {
    state,
    items: opts.items ?? (state === 'idle' ? [] : sizes.map(([id, total]) => ({ id, phase: 'pending', done: 0, total }))),
    error:
      opts.code === undefined
        ? null
        : { code: opts.code as 'io', item: '', needed: opts.needed ?? 0, free: opts.free ?? 0 },
  };
}

export const backend = {
  status: makeStatus(),
  progress: makeProgress('idle'),
  setupStatus: vi.fn(async (): Promise<SetupStatus> => backend.status),
  setupProgress: vi.fn(async (): Promise<SetupProgress> => backend.progress),
  setupStart: vi.fn(async (_clean: boolean): Promise<void> => {
    if (backend.progress.state !== 'running') backend.progress = makeProgress('running');
  }),
  setupCancel: vi.fn(async (): Promise<void> => {}),
  reset() {
    backend.status = makeStatus();
    backend.progress = makeProgress('idle');
    for (const f of [backend.setupStatus, backend.setupProgress, backend.setupStart, backend.setupCancel]) f.mockReset();
  },
};

// The module as the components import it.
export const commandsMock = {
  setupStatus: () => backend.setupStatus(),
  setupProgress: () => backend.setupProgress(),
  setupStart: (clean: boolean) => backend.setupStart(clean),
  setupCancel: () => backend.setupCancel(),
};
