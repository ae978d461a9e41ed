// The native open dialog, answered by pressing keys in the real dialog.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { App, Home } from './lib/harness.mjs';

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

// Starts the call without waiting for it; its outcome lands in window.__dialog.
const START_DIALOG = `
  window.__dialog = undefined;
  window.__kestrinShell.invoke('plugin:dialog|open', { options: arguments[0] }).then(
    (value) => { window.__dialog = { ok: true, value }; },
    (error) => { window.__dialog = { ok: false, error: String(error) }; });`;

describe('open dialog', () => {
  let home;
  let app;
  let photo;
  before(async () => {
    home = new Home().settle();
    const dir = join(home.dir, 'pictures');
    mkdirSync(dir);
    photo = join(dir, 'Holiday Photo.JPG');
    writeFileSync(photo, 'x');
    writeFileSync(join(dir, 'notes.txt'), 'x');
    app = await App.start(home);
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  async function answer(key, options) {
    const s = app.session;
    await s.execute(START_DIALOG, options);
    const ids = xdotool('search', '--sync', '--onlyvisible', '--name', '^Open File$').split('\n').filter(Boolean);
    await new Promise((r) => setTimeout(r, 500));
    xdotool('windowfocus', '--sync', ids[ids.length - 1]);
    await new Promise((r) => setTimeout(r, 200));
    xdotool('key', key);
    return s.waitFor(() => s.execute('return window.__dialog'), 'the dialog to answer');
  }

  test('returns the chosen file', async () => {
    const r = await answer('Return', {
      multiple: false,
      filters: [{ name: 'Media files', extensions: ['jpg', 'png'] }],
      defaultPath: photo,
    });
    assert.deepEqual(r, { ok: true, value: photo });
  });

  test('returns a list when multiple is set, and nothing when cancelled', async () => {
    const many = await answer('Return', { multiple: true, filters: [{ name: 'Media files', extensions: ['jpg'] }], defaultPath: photo });
    assert.deepEqual(many, { ok: true, value: [photo] });
    const cancelled = await answer('Escape', { multiple: false, filters: [] });
    assert.deepEqual(cancelled, { ok: true, value: null });
  });
});
