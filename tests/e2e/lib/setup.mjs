// The first-run setup in the real window: the built-in download list, a loopback server that
// serves it (sparse files of the listed sizes), and what the drop area's setup panel shows.

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startServer } from './servers.mjs';

const REPO = fileURLToPath(new URL('../../..', import.meta.url));

// The built-in download list: where each file is served, how long it is, where it goes.
export const ITEMS = [
  { id: 'image_cf', path: '/models/v1/cf.int8.onnx', size: 22_880_466, dest: 'models/image-check/cf.int8.onnx' },
  { id: 'image_vav', path: '/models/v1/vav.int8.onnx', size: 198_631_264, dest: 'models/image-check/vav.int8.onnx' },
  {
    id: 'audio',
    path: '/models/v1/deepfake-audio-detection/onnx/model.onnx',
    size: 378_551_083,
    dest: 'models/deepfake-audio-detection/model.onnx',
  },
  {
    id: 'ffmpeg',
    path: '/ffmpeg/releases/download/9.0.2/ffmpeg-9.0.2-essentials_build.zip',
    size: 114_768_076,
    dest: 'ffmpeg/ffmpeg-9.0.2-essentials_build.zip',
  },
];

// A loopback server for the four downloads: sparse files of the listed sizes at the listed paths.
// `cfScript` is the script of the first image model; the others answer at full speed.
export async function serveDownloads(home, cfScript) {
  const dir = join(home.dir, 'served');
  mkdirSync(dir, { recursive: true });
  const routes = {};
  for (const item of ITEMS) {
    const file = join(dir, item.id);
    writeFileSync(file, '');
    truncateSync(file, item.size);
    routes[item.path] = { file, script: item === ITEMS[0] ? cfScript : ['range'] };
  }
  const config = join(home.dir, 'server.json');
  const log = join(home.dir, 'requests.jsonl');
  writeFileSync(config, JSON.stringify({ routes }));
  const server = await startServer('setup/download_server.py', [config, log]);
  const requests = () =>
    existsSync(log)
      ? readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => {
        const { method, path, range, user_agent: agent } = JSON.parse(l);
        return { method, path, range, agent };
      })
      : [];
  return { ...server, requests };
}

// The SHA-256 of `size` zero bytes, as the sparse served files hold.
function zeroDigest(size) {
  const hash = createHash('sha256');
  const block = Buffer.alloc(1 << 20);
  for (let left = size; left > 0; left -= block.length) hash.update(left >= block.length ? block : block.subarray(0, left));
  return hash.digest('hex');
}

// The built-in download list with the digests of the served files, as a refreshed list would
// carry them; `wrongDigest` gives the first item a digest its file does not have.
function downloadListFor(home, wrongDigest) {
  const list = JSON.parse(readFileSync(join(REPO, 'src/setup/manifest/downloads.json'), 'utf8'));
  for (const item of list.items) {
    const served = ITEMS.find((i) => i.id === item.id);
    item.sha256 = wrongDigest && served === ITEMS[0] ? 'ab'.repeat(32) : zeroDigest(served.size);
  }
  const file = join(home.dir, 'downloads.json');
  writeFileSync(file, JSON.stringify(list));
  return file;
}

// The download server for a home, which the window is pointed at with a download list that
// knows the served files' digests; stopped with the suite.
export async function downloadsFor(home, script, stops, { wrongDigest = false } = {}) {
  const server = await serveDownloads(home, script);
  stops.push(server.stop);
  home.extraEnv = {
    ...home.extraEnv,
    KESTRIN_DOWNLOAD_BASE: server.base,
    KESTRIN_DOWNLOAD_LIST: downloadListFor(home, wrongDigest),
  };
  return server;
}

// What the hero panel shows: its state, rows, texts and buttons.
export function panel(s) {
  return s.execute(`
    const card = document.querySelector('.hero4 > .setup-card');
    if (!card) return null;
    const text = (css) => card.querySelector(css)?.textContent ?? null;
    return {
      state: card.dataset.setup,
      role: card.getAttribute('role'),
      text: card.textContent,
      intro: text('.setup-intro'),
      rows: [...card.querySelectorAll('[data-setup-item]')].map((r) => ({
        id: r.dataset.setupItem,
        phase: r.dataset.setupPhase,
        state: r.querySelector('.setup-row-state').textContent,
        percent: Number(r.querySelector('[role=progressbar]').getAttribute('aria-valuenow')),
      })),
      error: text('[role=alert]'),
      saved: text('.setup-saved'),
      free: text('.setup-free'),
      warning: !!card.querySelector('.setup-icon-warn'),
      buttons: [...card.querySelectorAll('.setup-buttons button')].map((b) => b.textContent),
    };`);
}

export async function waitForPanel(s, what, pred, ms = 15000) {
  let last;
  try {
    return await s.waitFor(async () => {
      last = await panel(s);
      return last && pred(last) ? last : null;
    }, what, ms);
  } catch (e) {
    e.message += `\npanel: ${JSON.stringify(last)}`;
    throw e;
  }
}
