// The real main window: its page, the bridge, the permission rules, its size and storage.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP, App, Home, TITLE, windowGeometry } from './lib/harness.mjs';
import { makePng } from './lib/media.mjs';
import { sleep } from './lib/webdriver.mjs';

const ARTIFACTS = process.env.KESTRIN_E2E_ARTIFACTS;

describe('files named on the command line', () => {
  let home;
  let app;
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  test('a first launch takes them like a drop; options still come first', async () => {
    home = new Home().settle();
    const file = join(home.dir, 'first.png');
    makePng(file);
    app = await App.start(home, ['--', file]);
    const s = app.session;
    await s.waitFor(async () => (await s.execute("return document.querySelector('.file4 .fn')?.textContent ?? ''")) === 'first.png',
      'the guided flow to show the file');
    assert.deepEqual(home.call('get_audit_entries', { limit: 10 }).map((e) => e.filePath), [file]);
    const refused = spawnSync(APP, ['https://example.org/a.png'], { env: home.env(), encoding: 'utf8', timeout: 20000 });
    assert.equal(refused.status, 2);
    assert.match(refused.stderr, /not a file on this computer: https:\/\/example\.org\/a\.png/);
  });
});

describe('main window', () => {
  let home;
  let app;
  before(async () => {
    home = new Home().settle();
    app = await App.start(home);
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  test('shows the front end from the application origin', async () => {
    const s = app.session;
    assert.equal(await s.execute('return document.title'), TITLE);
    assert.equal(await s.execute('return location.origin'), 'app://localhost');
    assert.equal(await s.execute('return isSecureContext'), true);
    const name = await s.find('.appbar-name');
    assert.equal(await s.text(name), 'Kestrin LUMET');
    assert.equal(s.capabilities.browserName, TITLE);
    assert.equal(s.capabilities.browserVersion, '1.1.2');
  });

  test('answers program commands and the version through the bridge', async () => {
    const s = app.session;
    assert.deepEqual(await s.invoke('get_audit_count'), { ok: true, value: 0 });
    assert.deepEqual(await s.invoke('plugin:app|version'), { ok: true, value: '1.1.2' });
    const unknown = await s.invoke('no_such_command');
    assert.equal(unknown.ok, false);
    assert.match(unknown.error, /no_such_command/);
  });

  test('takes bridge messages only through the page channel of the main frame', async () => {
    const s = app.session;
    const post = (where, message) => s.executeAsync(
      `const [where, message, done] = arguments;
       const send = (w) => w.webkit.messageHandlers.kestrin.postMessage(message)
         .then((v) => done('answered ' + v), (e) => done('refused: ' + e.message));
       if (where === 'main') { send(window); return; }
       const f = document.createElement('iframe');
       f.srcdoc = '<p>frame</p>';
       f.onload = () => { send(f.contentWindow); f.remove(); };
       document.body.append(f);`, where, message);
    const plain = JSON.stringify({ cmd: 'get_audit_count', args: {} });
    assert.equal(await post('main', plain), 'refused: bridge message refused');
    assert.equal(await post('main', { cmd: 'get_audit_count', args: {} }), 'refused: bridge message refused');
    assert.equal(await post('frame', plain), 'refused: bridge message refused');
    assert.deepEqual(await s.invoke('get_audit_count'), { ok: true, value: 0 });
  });

  test('refuses plug-in commands outside the grant, and the window stays', async () => {
    const s = app.session;
    const before = app.geometry();
    for (const cmd of ['plugin:window|set_title', 'plugin:window|close', 'plugin:webview|create_webview_window',
      'plugin:opener|reveal_item_in_dir', 'plugin:shell|execute']) {
      const r = await s.invoke(cmd, { value: 'x' });
      assert.deepEqual(r, { ok: false, error: `Command ${cmd} not allowed by ACL` });
    }
    await sleep(200);
    assert.equal(await s.execute('return document.title'), TITLE);
    assert.deepEqual(app.geometry(), before);
  });

  test('open_url opens only web, mail and telephone addresses', async () => {
    const s = app.session;
    for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'JavaScript:alert(1)', 'data:text/html,x',
      'app://localhost/index.html', 'ftp://example.com/', 'https:no-slashes']) {
      const r = await s.invoke('plugin:opener|open_url', { url });
      assert.deepEqual(r, { ok: false, error: `Not allowed to open url ${url}` }, url);
    }
    assert.equal(await s.execute('return location.href'), 'app://localhost/index.html');
    const url = 'https://example.com/a?b=c#d';
    assert.deepEqual(await s.invoke('plugin:opener|open_url', { url }), { ok: true, value: null });
    await s.waitFor(() => home.opened().includes(url), 'the default program to receive the address');
  });

  test('open_path opens a report that was written and nothing else', async () => {
    const s = app.session;
    const report = join(home.downloads, 'kestrin-report-entry-7-1767225600.pdf');
    writeFileSync(report, '%PDF-1.7\n%%EOF\n');
    const tool = join(home.downloads, 'kestrin-report-entry-8-1767225600.pdf.sh');
    writeFileSync(tool, '#!/bin/sh\n');
    chmodSync(tool, 0o755);
    const elsewhere = join(home.dir, 'kestrin-report-entry-7-1767225600.pdf');
    writeFileSync(elsewhere, '%PDF-1.7\n');
    for (const path of [tool, elsewhere, '/bin/sh', `${home.downloads}/../Downloads/kestrin-report-entry-7-1767225600.pdf`,
      join(home.downloads, 'kestrin-report-entry-9-1767225600.pdf')]) {
      const r = await s.invoke('plugin:opener|open_path', { path });
      assert.deepEqual(r, { ok: false, error: `Not allowed to open path ${path}` }, path);
    }
    assert.deepEqual(await s.invoke('plugin:opener|open_path', { path: report }), { ok: true, value: null });
    await s.waitFor(() => home.opened().some((l) => l.endsWith('kestrin-report-entry-7-1767225600.pdf')), 'the report to open');
    assert.ok(!home.opened().some((l) => l.includes('.sh') || l === '/bin/sh' || l.startsWith(elsewhere)));
  });

  test('a link that opens a new window goes to the default program; a same-page link does not', async () => {
    const s = app.session;
    await s.execute(`
      const a = document.createElement('a'); a.id = 'ext'; a.href = 'https://example.org/help'; a.target = '_blank';
      a.textContent = 'external'; document.body.prepend(a);
      const b = document.createElement('a'); b.id = 'same'; b.href = '#section'; b.textContent = 'same';
      document.body.prepend(b);`);
    await s.click(await s.find('#same'));
    await s.click(await s.find('#ext'));
    await s.waitFor(() => home.opened().includes('https://example.org/help'), 'the link to reach the default program');
    assert.ok(!home.opened().some((l) => l.includes('#section')));
    assert.equal(await s.execute('return location.href'), 'app://localhost/index.html#section');
  });

  test('pages cannot navigate the window away or open windows', async () => {
    const s = app.session;
    const before = home.opened().length;
    await s.execute(`
      window.open('https://example.net/popup');
      location.assign('https://example.net/away');`);
    await sleep(500);
    await s.execute("location.href = 'file:///etc/passwd'");
    await sleep(500);
    assert.match(await s.execute('return location.href'), /^app:\/\/localhost\/index\.html/);
    assert.equal(await s.execute('return document.title'), TITLE);
    assert.deepEqual(home.opened().slice(before), [], 'script navigation is not a link the person followed');
    assert.deepEqual(await s.invoke('get_audit_count'), { ok: true, value: 0 });
  });

  test('opens at 1100 x 720, centred, and cannot be made smaller than 900 x 600', async () => {
    const g = app.geometry();
    assert.equal(g.width, 1100);
    assert.equal(g.height, 720);
    const screen = execFileSync('xwininfo', ['-root'], { encoding: 'utf8' });
    const sw = Number(/Width:\s+(\d+)/.exec(screen)[1]);
    const sh = Number(/Height:\s+(\d+)/.exec(screen)[1]);
    assert.ok(Math.abs(g.x - (sw - 1100) / 2) <= 1 && Math.abs(g.y - (sh - 720) / 2) <= 1, JSON.stringify(g));
    const hints = execFileSync('xprop', ['-id', app.windowId(), 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 900 by 600/);
    const s = app.session;
    await s.cmd('POST', '/window/rect', { width: 500, height: 400 });
    await sleep(300);
    const r = await s.cmd('GET', '/window/rect');
    assert.ok(r.width >= 900 && r.height >= 600, JSON.stringify(r));
    await s.cmd('POST', '/window/rect', { width: 1100, height: 720 });
  });

  test('a second launch shows this window again and ends', async () => {
    const visible = () => {
      try {
        const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { encoding: 'utf8' });
        return out.split('\n').filter(Boolean).filter((id) => windowGeometry(id).width > 1);
      } catch {
        return [];  // xdotool ends with status 1 when it finds nothing
      }
    };
    const until = async (done) => {
      for (let i = 0; i < 200 && !done(); i++) await sleep(50);
      return done();
    };
    const id = app.windowId();
    execFileSync('xdotool', ['windowunmap', id]);
    assert.ok(await until(() => visible().length === 0), 'the window was hidden');
    const second = spawnSync(APP, [], { env: home.env(), encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, second.stderr);
    assert.equal(second.stderr, '');
    assert.ok(await until(() => visible().length === 1), 'the first window is shown again');
    assert.deepEqual(visible(), [id]);
    assert.deepEqual(await app.session.invoke('get_audit_count'), { ok: true, value: 0 });
  });

  test('a later launch naming a file hands it to this window, which takes it like a drop', async () => {
    const file = join(home.dir, 'opened later.png');
    makePng(file);
    const second = spawnSync(APP, [file], { env: home.env(), encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, second.stderr);
    const s = app.session;
    await s.waitFor(async () => (await s.execute("return document.querySelector('.file4 .fn')?.textContent ?? ''")) === 'opened later.png',
      'the guided flow to show the opened file');
    const entries = home.call('get_audit_entries', { limit: 10 });
    assert.deepEqual(entries.map((e) => e.filePath), [file]);
  });

  test('saves a screenshot of the window', { skip: !ARTIFACTS && 'KESTRIN_E2E_ARTIFACTS is not set' }, async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    const file = join(ARTIFACTS, 'main-window.png');
    execFileSync('import', ['-window', app.windowId(), file]);
    const png = (await import('node:fs')).readFileSync(file);
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
  });
});
