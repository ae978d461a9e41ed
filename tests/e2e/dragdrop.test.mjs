// Real files dragged from another program onto the main window reach the page with their
// exact paths, as the enter, over, drop and leave events.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { App, Home } from './lib/harness.mjs';
import { sleep } from './lib/webdriver.mjs';

const DRAG_SOURCE = join(process.env.KESTRIN_E2E_TOOLS, 'kestrin-dragsource');
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

// Records every drag-and-drop event the page receives in window.__drops.
const RECORD_EVENTS = `
  const done = arguments[arguments.length - 1];
  window.__drops = [];
  Promise.all(['drag:enter', 'drag:over', 'drag:drop', 'drag:leave'].map((event) => {
    const handler = window.__kestrinShell.callback((e) => window.__drops.push(e));
    return window.__kestrinShell.invoke('plugin:event|listen', { event, target: 'main', handler });
  })).then(() => done(true), (e) => done(String(e)));`;

// Presses on the drag source's button and moves in steps to (toX, toY) inside the window.
async function dragTo(toX, toY, release) {
  const [source] = xdotool('search', '--sync', '--onlyvisible', '--name', '^dragsource$').split('\n');
  const loc = xdotool('getwindowgeometry', '--shell', source);
  const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(loc)[1]);
  const fromX = num('X') + Math.floor(num('WIDTH') / 2);
  const fromY = num('Y') + Math.floor(num('HEIGHT') / 2);
  xdotool('mousemove', fromX, fromY);
  await sleep(100);
  xdotool('mousedown', 1);
  for (let i = 1; i <= 10; i++) {
    xdotool('mousemove', Math.round(fromX + ((toX - fromX) * i) / 10), Math.round(fromY + ((toY - fromY) * i) / 10));
    await sleep(50);
  }
  for (const d of [5, 10]) {
    await sleep(300);
    xdotool('mousemove', toX + d, toY + d);
  }
  await sleep(300);
  if (release) xdotool('mouseup', 1);
}

function startSource(paths) {
  const proc = spawn(DRAG_SOURCE, ['20', '20', ...paths], { stdio: ['ignore', 'pipe', 'inherit'] });
  return proc;
}

async function stopSource(proc) {
  if (proc.exitCode !== null) return;
  const exited = new Promise((r) => proc.once('exit', r));
  proc.kill('SIGTERM');
  await exited;
}

describe('dropping files on the window', () => {
  let home;
  let app;
  let files;
  before(async () => {
    home = new Home();
    const dir = join(home.dir, 'drop files');
    mkdirSync(dir);
    files = [join(dir, 'über #1.txt'), join(dir, '100% Été plain.png')];
    for (const f of files) writeFileSync(f, 'x');
    app = await App.start(home);
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  test('the page receives the exact paths of the dropped files', async () => {
    const s = app.session;
    assert.equal(await s.executeAsync(RECORD_EVENTS), true);
    const g = app.geometry();
    const source = startSource(files);
    try {
      await dragTo(g.x + Math.floor(g.width / 2), g.y + Math.floor(g.height / 2), true);
      const shown = await s.waitFor(async () => {
        const v = await s.execute(`return [...document.querySelectorAll('#dropped-paths li')].map((li) => li.textContent)`);
        return v.length > 0 ? v : null;
      }, 'the dropped paths on the page');
      assert.deepEqual(shown, files);
    } finally {
      await stopSource(source);
    }
    const events = await s.execute('return window.__drops');
    const kinds = events.map((e) => e.event);
    assert.equal(kinds[0], 'drag:enter');
    assert.deepEqual(events[0].payload.paths, files);
    assert.ok(kinds.includes('drag:over'), kinds.join());
    const drop = events.find((e) => e.event === 'drag:drop');
    assert.deepEqual(drop.payload.paths, files);
    assert.equal(typeof drop.payload.position.x, 'number');
    assert.ok(drop.payload.position.x > 0 && drop.payload.position.x < g.width, JSON.stringify(drop.payload.position));
    assert.ok(!kinds.slice(kinds.indexOf('drag:drop')).includes('drag:enter'));
    // The drop did not navigate the webview to the file.
    assert.equal(await s.execute('return location.href'), 'app://localhost/index.html');
  });

  test('a drag that leaves the window again sends leave and no drop', async () => {
    const s = app.session;
    assert.equal(await s.executeAsync(RECORD_EVENTS), true);
    const g = app.geometry();
    const source = startSource(files);
    try {
      await dragTo(g.x + 200, g.y + 200, false);
      // Back out over the drag source, where the button is released.
      xdotool('mousemove', 120, 70);
      await sleep(300);
      xdotool('mousemove', 125, 75);
      await sleep(300);
      xdotool('mouseup', 1);
      await s.waitFor(async () => (await s.execute('return window.__drops')).some((e) => e.event === 'drag:leave'),
        'the leave event');
    } finally {
      await stopSource(source);
    }
    const kinds = (await s.execute('return window.__drops')).map((e) => e.event);
    assert.equal(kinds[0], 'drag:enter');
    assert.ok(!kinds.includes('drag:drop'), kinds.join());
  });
});
