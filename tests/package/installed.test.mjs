// The program installed from the Debian package (KESTRIN_INSTALLED_ROOT), started in a private
// home: its first frame, its window against the desktop entry, where it keeps its data, the
// update entry that its installer kind chooses, and its start from the desktop entry.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP, App, Home, TITLE, windowGeometry } from '../e2e/lib/harness.mjs';
import { serveManifest } from '../e2e/lib/pages.mjs';
import { sleep } from '../e2e/lib/webdriver.mjs';

const ROOT = process.env.KESTRIN_INSTALLED_ROOT;
if (!ROOT) throw new Error('KESTRIN_INSTALLED_ROOT must name the folder the package was unpacked into');

const DEB_URL = 'https://downloads.kestrin.eu/lumet/kestrin-lumet_1.1.2_amd64.deb';
const PLAIN_URL = 'https://downloads.kestrin.eu/lumet/kestrin-lumet-1.1.2-x86_64.tar.gz';

function desktopEntry(key) {
  const text = readFileSync(join(ROOT, 'usr/share/applications/eu.kestrin.app.desktop'), 'utf8');
  return new RegExp(`^${key}=(.*)$`, 'm').exec(text)?.[1];
}

describe('the installed program', () => {
  let home;
  let app;
  let server;
  before(async () => {
    server = await serveManifest({
      version: '1.1.2',
      platforms: { 'linux-x86_64-deb': { url: DEB_URL }, 'linux-x86_64': { url: PLAIN_URL } },
    });
    home = new Home();
    home.extraEnv = { KESTRIN_UPDATE_BASE: server.base };
    app = await App.start(home);
  });
  after(async () => {
    await app?.stop();
    await server?.stop();
    home?.remove();
  });

  test('is the copy in the package root', () => {
    assert.equal(APP, join(ROOT, 'usr/bin/kestrin-lumet'));
  });

  test('draws its first frame in a window of the desktop entry\'s class', async () => {
    // the frame after the one in which the front end's root has content
    const drawn = await app.session.executeAsync(`const done = arguments[0];
      (function wait() {
        const root = document.getElementById('root');
        if (root && root.firstElementChild) requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
        else requestAnimationFrame(wait);
      })();`);
    assert.equal(drawn, true);
    const id = app.windowId();
    const wmClass = execFileSync('xprop', ['-id', id, 'WM_CLASS'], { encoding: 'utf8' });
    const [instance] = [...wmClass.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    assert.equal(instance, desktopEntry('StartupWMClass'), wmClass);
    // the window's own pixels: the page's text and pictures, not only the background
    const shot = join(home.dir, 'first-frame.png');
    execFileSync('import', ['-window', id, shot]);
    const colours = Number(execFileSync('identify', ['-format', '%k', shot], { encoding: 'utf8' }));
    assert.ok(colours > 100, `${colours} colours in the window`);
  });

  test('keeps its data, web storage and inbox in the private home', () => {
    assert.ok(existsSync(join(home.data, 'eu.kestrin.app', 'audit.db')));
    assert.ok(existsSync(join(home.data, 'eu.kestrin.app', 'webview')));
    assert.ok(existsSync(join(home.dir, '.kestrin', 'inbox')));
  });

  test('takes the update entry of the Debian package', async () => {
    const r = await app.session.invoke('fetch_update_manifest');
    assert.equal(r.ok, true, JSON.stringify(r));
    assert.deepEqual(JSON.parse(r.value).windows, { url: DEB_URL });
  });
});

describe('the desktop entry', () => {
  let home;
  before(() => {
    home = new Home();
  });
  after(() => home?.remove());

  // The main window's id once it is shown (not GTK's 1x1 helper windows).
  async function mainWindow() {
    for (let i = 0; i < 300; i++) {
      let out = '';
      try {
        out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { encoding: 'utf8' });
      } catch {
        // none yet: xdotool ends with status 1
      }
      const ids = out.split('\n').filter((id) => id && windowGeometry(id).width > 1);
      if (ids.length === 1) return ids[0];
      await sleep(100);
    }
    throw new Error('no main window appeared');
  }

  // Ended, or ended and waiting for a parent that does not reap it.
  const running = (pid) => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch {
      return false;
    }
  };

  test('starts the installed program as the menu does', async () => {
    const env = { ...home.env(), PATH: `${join(ROOT, 'usr/bin')}:${process.env.PATH}` };
    // the program keeps no pipe of this process open
    execFileSync('gio', ['launch', join(ROOT, 'usr/share/applications/eu.kestrin.app.desktop')], { env, stdio: 'ignore' });
    const id = await mainWindow();
    const pid = Number(/= (\d+)/.exec(execFileSync('xprop', ['-id', id, '_NET_WM_PID'], { encoding: 'utf8' }))?.[1]);
    try {
      assert.equal(readlinkSync(`/proc/${pid}/exe`), APP);
      assert.ok(existsSync(join(home.data, 'eu.kestrin.app', 'audit.db')));
    } finally {
      process.kill(pid, 'SIGTERM');
      while (running(pid)) await sleep(50);
    }
  });
});
