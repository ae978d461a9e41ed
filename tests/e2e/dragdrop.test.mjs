// Real files dragged from another program onto the main window reach the page with their
// exact paths, as the enter, over, drop and leave events.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { App, Home } from './lib/harness.mjs';
import { dragTo, startSource, stopSource, xdotool } from './lib/drag.mjs';
import { sleep } from './lib/webdriver.mjs';

// Records every drag-and-drop event the page receives in window.__drops.
const RECORD_EVENTS = `
  const done = arguments[arguments.length - 1];
  window.__drops = [];
  Promise.all(['drag:enter', 'drag:over', 'drag:drop', 'drag:leave'].map((event) => {
    const handler = window.__kestrinShell.callback((e) => window.__drops.push(e));
    return window.__kestrinShell.invoke('plugin:event|listen', { event, target: 'main', handler });
  })).then(() => done(true), (e) => done(String(e)));`;

describe('dropping files on the window', () => {
  let home;
  let app;
  let files;
  before(async () => {
    home = new Home().settle();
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
      await s.waitFor(async () => (await s.execute('return window.__drops')).some((e) => e.event === 'drag:drop'),
        'the drop event');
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
