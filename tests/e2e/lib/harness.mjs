// Starts the real application under WebKitWebDriver in a private home: its own data folder,
// Downloads folder, and a fake default program that logs what it is asked to open.

import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { after, before } from 'node:test';

import { Driver, sleep } from './webdriver.mjs';

export const APP = process.env.KESTRIN_APP;
if (!APP) throw new Error('KESTRIN_APP must name the application binary');
export const TITLE = 'Kestrin LUMET';
export const TOOLS = process.env.KESTRIN_E2E_TOOLS;

const OPENED_TYPES = [
  'x-scheme-handler/http',
  'x-scheme-handler/https',
  'x-scheme-handler/mailto',
  'x-scheme-handler/tel',
  'application/pdf',
];

export class Home {
  constructor() {
    this.extraEnv = {};
    this.dir = mkdtempSync(join(tmpdir(), 'kestrin-e2e-'));
    this.data = join(this.dir, 'data');
    this.config = join(this.dir, 'config');
    this.downloads = join(this.dir, 'Downloads');
    this.openerLog = join(this.dir, 'opened.log');
    for (const d of [this.data, this.config, this.downloads, join(this.data, 'applications'), join(this.dir, 'cache')])
      mkdirSync(d, { recursive: true });
    writeFileSync(join(this.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${this.downloads}"\n`);
    const opener = join(this.dir, 'opener.sh');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${this.openerLog}'\n`);
    chmodSync(opener, 0o755);
    writeFileSync(
      join(this.data, 'applications', 'kestrin-fake-opener.desktop'),
      `[Desktop Entry]\nType=Application\nName=Fake opener\nExec=${opener} %u\nNoDisplay=true\nMimeType=${OPENED_TYPES.join(';')};\n`,
    );
    writeFileSync(
      join(this.config, 'mimeapps.list'),
      '[Default Applications]\n' + OPENED_TYPES.map((t) => `${t}=kestrin-fake-opener.desktop`).join('\n') + '\n',
    );
  }

  env() {
    return {
      ...process.env,
      HOME: this.dir,
      XDG_DATA_HOME: this.data,
      XDG_CONFIG_HOME: this.config,
      XDG_CACHE_HOME: join(this.dir, 'cache'),
      XDG_DATA_DIRS: `${this.data}:${process.env.XDG_DATA_DIRS ?? '/usr/local/share:/usr/share'}`,
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      // outside services point at a closed loopback port unless a test serves them
      KESTRIN_UPDATE_BASE: 'http://127.0.0.1:9/',
      KESTRIN_NETWORK_BASE: 'http://127.0.0.1:9/',
      KESTRIN_DOWNLOAD_BASE: 'http://127.0.0.1:9/',
      ...this.extraEnv,
    };
  }

  // Runs a command against this home's data folder without the window (kestrin-call).
  call(name, args = {}) {
    const out = execFileSync(join(TOOLS, 'kestrin-call'), [name, JSON.stringify(args)], { env: this.env(), encoding: 'utf8' });
    return JSON.parse(out);
  }

  // A home whose person has seen the welcome, so the window starts at its views.
  settle() {
    this.call('set_app_setting', { key: 'onboarding.welcome_seen', value: 'true' });
    return this;
  }

  // What the fake default program was asked to open, one argument a line.
  opened() {
    return existsSync(this.openerLog) ? readFileSync(this.openerLog, 'utf8').split('\n').filter(Boolean) : [];
  }

  // A web process of a window that has just ended can still be writing its cache: retried.
  remove() {
    rmSync(this.dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// The application under WebDriver: `session` drives the page.
export function windowGeometry(id) {
  const out = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
  return { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') };
}

export class App {
  static async start(home, args = []) {
    const driver = await Driver.start(home.env());
    try {
      const session = await driver.newSession(APP, ['--automation', ...args]);
      const app = new App(home, driver, session);
      await session.waitFor(() => session.execute('return document.readyState === "complete" && !!window.__kestrinShell'),
        'the page to load');
      return app;
    } catch (e) {
      await driver.stop();
      throw e;
    }
  }

  constructor(home, driver, session) {
    this.home = home;
    this.driver = driver;
    this.session = session;
  }

  // The X window of the main window (not GTK's hidden leader window, the 1x1 helper windows of
  // drag and drop, nor a tooltip the pointer has called up).
  windowId() {
    const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { encoding: 'utf8' });
    const tooltip = (id) =>
      execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8' }).includes('_NET_WM_WINDOW_TYPE_TOOLTIP');
    const ids = out.split('\n').filter(Boolean).filter((id) => windowGeometry(id).width > 1 && !tooltip(id));
    if (ids.length !== 1) throw new Error(`expected one visible main window, found ${ids.length}`);
    return ids[0];
  }

  geometry() {
    return windowGeometry(this.windowId());
  }

  async stop() {
    try {
      await this.session.delete();
    } catch {
      // the application may already have gone
    }
    await this.driver.stop();
    await sleep(100);
  }
}

// Saves a screenshot of the real window (its X pixels) as NAME.png into
// $KESTRIN_E2E_SCREENSHOTS; without that variable nothing is saved.
export function saveScreenshot(app, name) {
  const dir = process.env.KESTRIN_E2E_SCREENSHOTS;
  if (!dir) return null;
  mkdirSync(dir, { recursive: true });
  const file = join(dir, `${name}.png`);
  execFileSync('import', ['-window', app.windowId(), file]);
  return file;
}

const REPO = fileURLToPath(new URL('../../..', import.meta.url));
const PYTHON = '/usr/bin/python3';

// Installs small test models (tests/analysis/make_models.py specs) where the application
// looks for its detectors: { cf: 'const_cf=-3', vav: 'const_ruvo=3,-3', audio: 'audio_const=2,-2' }.
export function installModels(home, specs) {
  const models = join(home.data, 'eu.kestrin.app', 'models');
  const made = mkdtempSync(join(home.dir, 'models-'));
  const places = { cf: 'image-check/cf.int8.onnx', vav: 'image-check/vav.int8.onnx', audio: 'deepfake-audio-detection/model.onnx' };
  for (const [slot, spec] of Object.entries(specs)) {
    execFileSync(PYTHON, [join(REPO, 'tests', 'analysis', 'make_models.py'), made, spec]);
    const target = join(models, places[slot]);
    mkdirSync(join(target, '..'), { recursive: true });
    execFileSync('cp', [join(made, `${spec.split('=')[0]}.onnx`), target]);
  }
}

// A Secret Service (gnome-keyring) on the tests' session bus, unlocked, so the window can
// create a signing identity. Returns a function that stops it, with pause() and resume().
export async function startKeyring(home) {
  const runtime = join(home.dir, 'keyring-runtime');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const { spawn } = await import('node:child_process');
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: { ...process.env, XDG_RUNTIME_DIR: runtime, HOME: home.dir, XDG_DATA_HOME: join(home.dir, 'keyring-data') },
    stdio: ['pipe', 'ignore', 'ignore'],
    detached: true,
  });
  daemon.stdin.end('kestrin-test-keyring');
  const owned = () => {
    try {
      const out = execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], { encoding: 'utf8' });
      return /boolean true/.test(out);
    } catch {
      return false;
    }
  };
  const end = Date.now() + 10000;
  while (!owned()) {
    if (Date.now() > end) {
      process.kill(-daemon.pid, 'SIGKILL');
      throw new Error('the keyring daemon did not start');
    }
    await sleep(100);
  }
  const signal = (name) => {
    try {
      process.kill(-daemon.pid, name);
    } catch {
      // already gone
    }
  };
  // a paused keyring gets the end once it runs again
  const stop = () => {
    signal('SIGTERM');
    signal('SIGCONT');
  };
  // pause() holds every keyring call unanswered until resume()
  stop.pause = () => signal('SIGSTOP');
  stop.resume = () => signal('SIGCONT');
  return stop;
}

// One window for a test suite, in a settled home: `prepare(home, stops)` readies the home before
// the window starts (models, servers — push their stop functions onto `stops`), `start` starts
// the window (App.start unless given), `ready(app)` waits for what the tests begin with. The
// window, then what prepare started, then the home are removed after the suite. With `skip`
// (its tests skipped too) nothing is started.
export function windowSuite({ prepare, start = (home) => App.start(home), ready, skip = false } = {}) {
  const suite = { home: null, app: null };
  const stops = [];
  before(async () => {
    if (skip) return;
    suite.home = new Home().settle();
    await prepare?.(suite.home, stops);
    suite.app = await start(suite.home);
    await ready?.(suite.app);
  });
  after(async () => {
    await suite.app?.stop();
    for (const stop of stops.reverse()) await stop();
    suite.home?.remove();
  });
  return suite;
}
