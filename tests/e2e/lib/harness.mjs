// Starts the real application under WebKitWebDriver in a private home: its own data folder,
// Downloads folder, and a fake default program that logs what it is asked to open.

import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Driver, sleep } from './webdriver.mjs';

export const APP = process.env.KESTRIN_APP;
if (!APP) throw new Error('KESTRIN_APP must name the application binary');
export const TITLE = 'Kestrin LUMET';

const OPENED_TYPES = [
  'x-scheme-handler/http',
  'x-scheme-handler/https',
  'x-scheme-handler/mailto',
  'x-scheme-handler/tel',
  'application/pdf',
];

export class Home {
  constructor() {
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
    };
  }

  // What the fake default program was asked to open, one argument a line.
  opened() {
    return existsSync(this.openerLog) ? readFileSync(this.openerLog, 'utf8').split('\n').filter(Boolean) : [];
  }

  remove() {
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// The application under WebDriver: `session` drives the page.
export function windowGeometry(id) {
  const out = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
  return { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') };
}

export class App {
  static async start(home) {
    const driver = await Driver.start(home.env());
    try {
      const session = await driver.newSession(APP, ['--automation']);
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

  // The X window of the main window (not GTK's hidden leader window, nor the 1x1 helper
  // windows of drag and drop).
  windowId() {
    const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { encoding: 'utf8' });
    const ids = out.split('\n').filter(Boolean).filter((id) => windowGeometry(id).width > 1);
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
