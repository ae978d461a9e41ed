// The first-run setup panel on the guided flow's drop area, against a loopback download server:
// start, pause, resume with a Range request, a completed download that fails its check, the
// ready notice; and the analysing step while a large image is checked.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import { duringAnalysis } from './lib/flow.mjs';
import { App, installModels, saveScreenshot, windowSuite } from './lib/harness.mjs';
import { shots as bothLooks } from './lib/looks.mjs';
import { makeLargePng } from './lib/media.mjs';
import { downloadsFor, ITEMS, panel, waitForPanel } from './lib/setup.mjs';
import { sleep } from './lib/webdriver.mjs';

const USER_AGENT = 'Kestrin-Lumet-setup/1.0';

const CF = ITEMS[0];
// the two image models show as one row
const IMAGE_TOTAL = '222 MB';

const mb = (bytes) => (bytes >= 1e9 ? `${(bytes / 1e9).toFixed(1)} GB` : `${Math.max(1, Math.round(bytes / 1e6))} MB`);

const shots = (app, name) => bothLooks(app, name, { colorScheme: false });

// A real click on the panel's button with that text.
async function press(s, label) {
  const button = await s.execute(`
    return [...document.querySelectorAll('.hero4 > .setup-card .setup-buttons button')].find((b) => b.textContent === arguments[0]) ?? null;`,
  label);
  assert.ok(button, `the button "${label}"`);
  await s.click(Object.values(button)[0]);
}

async function call(s, name, args = {}) {
  const r = await s.invoke(name, args);
  assert.equal(r.ok, true, `${name}: ${JSON.stringify(r)}`);
  return r.value;
}

const appData = (home) => join(home.data, 'eu.kestrin.app');
const partSize = (home) => {
  const p = join(appData(home), `${CF.dest}.part`);
  return existsSync(p) ? statSync(p).size : null;
};

async function startAt1280(home) {
  const app = await App.start(home);
  await app.session.cmd('POST', '/window/rect', { width: 1280, height: 900 });
  return app;
}

describe('the setup panel on the drop area', () => {
  let server;
  const suite = windowSuite({
    // about 800 kB a second: a few megabytes move while the test looks
    prepare: async (home, stops) => {
      server = await downloadsFor(home, ['slow:32768:40'], stops);
    },
    start: startAt1280,
  });

  test('start, pause, resume from the saved bytes, and the ready notice once everything is installed', async () => {
    const { home, app } = suite;
    const s = app.session;
    const idle = await waitForPanel(s, 'the idle panel', (p) => p.state === 'idle');
    assert.match(idle.intro, /^The AI check needs a few components: AI models and a small media tool\. .* After that the check runs offline\./);
    assert.deepEqual(idle.buttons, ['Set up the AI check: one-time free download, up to about 715 MB']);
    assert.match(idle.free, /^\d+(\.\d)? (GB|MB) free on this drive$/);
    assert.deepEqual([idle.rows, idle.saved, idle.error], [[], null, null]);
    await shots(app, 'setup-idle');

    // start: one row for the images, then audio and the media tool, and Cancel
    await press(s, idle.buttons[0]);
    let p = await waitForPanel(s, 'the first megabytes', (x) => x.state === 'running' && x.rows[0]?.phase === 'downloading'
      && Number(/^(\d+) MB/.exec(x.rows[0].state)?.[1]) >= 2);
    assert.deepEqual(p.rows.map((r) => [r.id, r.phase]), [['image', 'downloading'], ['audio', 'pending'], ['ffmpeg', 'pending']]);
    assert.match(p.rows[0].state, new RegExp(`^\\d+ MB of ${IMAGE_TOTAL}$`));
    assert.deepEqual(p.rows.slice(1).map((r) => [r.state, r.percent]), [['Waiting', 0], ['Waiting', 0]]);
    assert.ok(p.rows[0].percent >= 0 && p.rows[0].percent <= 2, String(p.rows[0].percent));
    assert.deepEqual([p.buttons, p.intro, p.free, p.saved], [['Cancel'], null, null, null]);
    await shots(app, 'setup-running');

    // pause: the bytes on disk are the saved bytes the panel names, and no more arrive
    const reported = (await call(s, 'setup_progress')).items[0].done;
    await press(s, 'Cancel');
    await waitForPanel(s, 'the paused panel', (x) => x.state === 'cancelled');
    const saved1 = partSize(home);
    assert.ok(saved1 >= reported && saved1 < CF.size, `saved ${saved1}, reported ${reported}`);
    p = await waitForPanel(s, 'the saved bytes', (x) => x.saved === `Download paused. ${mb(saved1)} already saved.`);
    assert.deepEqual(p.buttons, [`Continue download (${mb(saved1)} already saved)`, 'Start over']);
    assert.deepEqual(p.rows.map((r) => [r.id, r.phase]), [['image', 'downloading'], ['audio', 'pending'], ['ffmpeg', 'pending']]);
    assert.match(p.free, /free on this drive$/);
    const status1 = await call(s, 'setup_status');
    assert.deepEqual(status1.items.map((i) => [i.id, i.installed, i.partial]),
      [['image_cf', false, saved1], ['image_vav', false, 0], ['audio', false, 0], ['ffmpeg', false, 0]]);
    await shots(app, 'setup-paused');
    assert.equal(partSize(home), saved1, 'nothing is written after the pause');

    let requests = server.requests();
    assert.deepEqual(requests, [{ method: 'GET', path: CF.path, range: null, agent: USER_AGENT }]);

    // resume: a Range request from the saved bytes, appended to the partial file
    await press(s, p.buttons[0]);
    await waitForPanel(s, 'the resumed download', (x) => x.state === 'running');
    const first = await s.waitFor(async () => {
      const cf = (await call(s, 'setup_progress')).items[0];
      return cf.phase === 'downloading' && cf;
    }, 'the resumed item');
    assert.ok(first.done >= saved1, `resumed at ${first.done}, saved ${saved1}`);
    await s.waitFor(() => partSize(home) > saved1 + 500_000, 'more bytes after the resume');
    await press(s, 'Cancel');
    await waitForPanel(s, 'paused again', (x) => x.state === 'cancelled');
    const saved2 = partSize(home);
    p = await waitForPanel(s, 'the larger saved bytes', (x) => x.saved === `Download paused. ${mb(saved2)} already saved.`);
    requests = server.requests();
    assert.equal(requests.length, 2, JSON.stringify(requests));
    assert.deepEqual(requests[1], { method: 'GET', path: CF.path, range: `bytes=${saved1}-`, agent: USER_AGENT });
    const got = execFileSync('cmp', ['-n', String(saved2), join(appData(home), `${CF.dest}.part`), '/dev/zero'], { encoding: 'utf8' });
    assert.equal(got, '', 'the partial file holds exactly the served bytes');

    // while paused, everything is put in place by hand: the models at their lengths, and the
    // media tool's folder with both tools and its completion marker
    for (const item of ITEMS.slice(0, 3)) {
      const dest = join(appData(home), item.dest);
      mkdirSync(dirname(dest), { recursive: true });
      writeFileSync(dest, '');
      truncateSync(dest, item.size);
    }
    const tools = join(appData(home), 'ffmpeg');
    mkdirSync(tools, { recursive: true });
    for (const tool of ['ffmpeg', 'ffprobe']) symlinkSync(`/usr/bin/${tool}`, join(tools, tool));
    writeFileSync(join(tools, 'VERSION'), `9.0.2 sha256:${'0'.repeat(64)}\n`);

    // resume: the run finds everything installed, downloads nothing and the panel says so
    await press(s, p.buttons[0]);
    const done = await waitForPanel(s, 'the ready notice', (x) => x.state === 'done');
    assert.equal(done.role, 'status');
    assert.equal(done.text, 'The AI check is ready.');
    const progress = await call(s, 'setup_progress');
    assert.equal(progress.state, 'done');
    assert.equal(progress.error, null);
    assert.deepEqual(progress.items.map((i) => [i.id, i.phase, i.done]), ITEMS.map((i) => [i.id, 'done', i.size]));
    const status = await call(s, 'setup_status');
    assert.deepEqual([status.ready, status.missing_bytes], [true, 0]);
    assert.equal(server.requests().length, 2, 'nothing was downloaded');
    await shots(app, 'setup-ready');

    // the notice goes after 8 s, and with everything installed the panel stays away
    await s.waitFor(async () => (await panel(s)) === null, 'the notice to go', 12000);
    assert.ok(await s.execute('return !!document.querySelector(".hero4 .drop4")'), 'the drop area stays');
  });
});

describe('a completed download whose digest does not match', () => {
  let server;
  const suite = windowSuite({
    prepare: async (home, stops) => {
      server = await downloadsFor(home, ['range'], stops, { wrongDigest: true });
    },
    start: startAt1280,
  });

  test('is deleted; the panel names the failed check and offers only to try again', async () => {
    const { home, app } = suite;
    const s = app.session;
    const idle = await waitForPanel(s, 'the idle panel', (x) => x.state === 'idle');
    await press(s, idle.buttons[0]);
    const p = await waitForPanel(s, 'the failed run', (x) => x.state === 'failed' && x.error !== null, 30000);
    assert.equal(p.error, 'A downloaded file failed its safety check and was deleted. Please start over.');
    assert.deepEqual(p.rows.map((r) => [r.id, r.phase, r.state]),
      [['image', 'failed', 'Failed'], ['audio', 'pending', 'Waiting'], ['ffmpeg', 'pending', 'Waiting']]);
    assert.deepEqual([p.warning, p.buttons, p.saved, p.free], [true, ['Try again'], null, null]);
    const progress = await call(s, 'setup_progress');
    assert.deepEqual(progress.error, { code: 'hash-mismatch', item: 'image_cf', needed: 0, free: 0 });
    assert.equal(partSize(home), null, 'the partial file is gone');
    assert.equal(existsSync(join(appData(home), CF.dest)), false, 'nothing was put in place');
    assert.deepEqual(server.requests().map((r) => [r.path, r.range]), [[CF.path, null]]);
    await shots(app, 'setup-failed');
  });
});

describe('the analysing step', () => {
  let file;
  const suite = windowSuite({
    prepare: (home) => {
      installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3' });
      file = join(home.dir, 'Harbour panorama.png');
      makeLargePng(file);
    },
    start: startAt1280,
    ready: (app) => app.session.waitFor(() => app.session.execute('return !!document.querySelector(".drop4")'), 'the drop area'),
  });

  test('shows the animated emblem with the file name while a large image is checked', async () => {
    const { app } = suite;
    const s = app.session;
    // one drop per look: each screenshot is taken while that analysis is still running
    await duringAnalysis(app, file, async (name) => {
      const scan = await s.waitFor(() => s.execute(`
        const scan = document.querySelector('.scan4');
        const canvas = scan?.querySelector('canvas');
        return scan && {
          text: scan.querySelector('.scan4-text').textContent,
          name: scan.querySelector('.fn4').textContent,
          width: canvas.getBoundingClientRect().width,
          frame: canvas.toDataURL(),
        };`), 'the analysing step');
      assert.deepEqual([scan.text, scan.name, scan.width], ['Analyzing…', 'Harbour panorama.png', 132]);
      saveScreenshot(app, `analysing-${name}`);
      await sleep(150);
      const later = await s.execute('return document.querySelector(".scan4 canvas")?.toDataURL() ?? null');
      assert.ok(later, 'still analysing after the screenshot');
      assert.notEqual(later, scan.frame, 'the emblem moves');
    });
  });
});
