// Start-up of the real application: web storage kept between runs, and the ways it stops.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP, App, Home } from './lib/harness.mjs';

describe('web storage', () => {
  let home;
  before(() => {
    home = new Home();
  });
  after(() => home?.remove());

  test('survives a restart, in the data folder', async () => {
    let app = await App.start(home);
    try {
      await app.session.execute("localStorage.setItem('kn-look', 'day')");
      assert.equal(await app.session.execute("return localStorage.getItem('kn-look')"), 'day');
    } finally {
      await app.stop();
    }
    assert.ok(existsSync(join(home.data, 'eu.kestrin.app', 'webview')));
    app = await App.start(home);
    try {
      assert.equal(await app.session.execute("return localStorage.getItem('kn-look')"), 'day');
    } finally {
      await app.stop();
    }
  });
});

describe('start-up failures', () => {
  let home;
  before(() => {
    home = new Home();
  });
  after(() => home?.remove());

  test('without a display the application says so and ends with status 101', () => {
    const env = home.env();
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const r = spawnSync(APP, [], { env, encoding: 'utf8', timeout: 60000 });
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, /error while running the application: cannot open the display/);
  });

  test('an unknown argument is refused before anything starts', () => {
    const fresh = new Home();
    try {
      const r = spawnSync(APP, ['--devtools'], { env: fresh.env(), encoding: 'utf8', timeout: 60000 });
      assert.equal(r.status, 2);
      assert.match(r.stderr, /unknown argument --devtools/);
      assert.ok(!existsSync(join(fresh.data, 'eu.kestrin.app')));
    } finally {
      fresh.remove();
    }
  });
});
