// The settings page in the real window: look and language across a restart, the update check
// against a loopback manifest, and a handle claim against the fake verification service.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { App, Home, saveScreenshot, startKeyring } from './lib/harness.mjs';
import {
  byText,
  openRow,
  openSettings,
  press,
  pressWhenThere,
  present,
  rowBody,
  serveManifest,
  shots,
  text,
  texts,
  waitFor,
  waitGone,
} from './lib/pages.mjs';
import { startServer } from './lib/servers.mjs';
import { sleep } from './lib/webdriver.mjs';

const REPO = fileURLToPath(new URL('../..', import.meta.url));

const waitForFrame = (s) => waitFor(s, '.side-rail nav', 'the frame');

// The German rail label of Records when the German dictionary is part of the front end.
function germanRecordsLabel() {
  const file = join(REPO, 'ui', 'i18n', 'de.ts');
  if (!existsSync(file)) return null;
  const nav = /\bnav:\s*\{([^}]*)\}/.exec(readFileSync(file, 'utf8'))?.[1] ?? '';
  return /\brecords:\s*(['"])(.*?)\1/.exec(nav)?.[2] ?? null;
}

describe('look and language', () => {
  let home;
  let app;
  before(() => {
    home = new Home().settle();
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  const state = (s) =>
    s.execute(`return {
      lang: document.documentElement.lang,
      look: document.documentElement.getAttribute('data-look'),
      scheme: document.documentElement.style.colorScheme,
      stored: localStorage.getItem('kn-look'),
      // the look by its place (its label is translated), the language by its code
      pressed: [...document.querySelectorAll('.settings-page .set4-seg-btn[aria-pressed="true"]')]
        .map((b) => b.lang || ['night', 'day', 'midnight'][[...b.parentElement.children].indexOf(b)]),
      note: !!document.querySelector('.settings-page .set4-section .set4-note'),
      records: document.querySelector('.side-rail [data-tour="audit"] span').textContent,
    }`);

  test('the page top and bottom, both looks', async () => {
    app = await App.start(home);
    const s = app.session;
    await waitForFrame(s);
    await openSettings(s);
    assert.equal(await text(s, '.settings-page h1'), 'Plan and look');
    // every row starts folded
    assert.deepEqual(
      await s.execute('return [...document.querySelectorAll(".settings-page .set4-summary")].map((b) => [b.firstElementChild.textContent, b.getAttribute("aria-expanded"), b.lastElementChild.textContent])'),
      [
        ['Generate range report', 'false', '+'],
        ['Updates', 'false', '+'],
        ['Recovery phrase', 'false', '+'],
        ['Public handle', 'false', '+'],
      ],
    );
    await shots(app, 'settings-top');
    await s.execute('const p = document.querySelector(".settings-page"); p.scrollTop = p.scrollHeight;');
    assert.ok(await s.execute('const p = document.querySelector(".settings-page"); return p.scrollTop > 0'), 'the page scrolls by itself');
    await shots(app, 'settings-bottom');
    await s.execute('document.querySelector(".settings-page").scrollTop = 0');
  });

  test('a look and a language picked on the page survive a restart; the rail follows the language', async () => {
    let s = app.session;
    const german = germanRecordsLabel();
    assert.deepEqual(await state(s), {
      lang: 'en', look: null, scheme: 'dark', stored: 'night', pressed: ['night', 'en'], note: false, records: 'Records',
    });
    await press(s, '.settings-page .set4-seg-btn', 'Day');
    await s.click(await s.find('.settings-page .set4-seg-btn[lang="de"]'));
    await s.waitFor(() => s.execute('return document.documentElement.lang === "de"'), 'the German interface');
    const now = await state(s);
    // without a German dictionary the texts fall back to English key by key
    assert.deepEqual(now, {
      lang: 'de', look: 'day', scheme: 'light', stored: 'day', pressed: ['day', 'de'], note: true, records: german ?? 'Records',
    });
    assert.equal(await s.execute('return getComputedStyle(document.body).backgroundColor'), 'rgb(245, 246, 249)');
    assert.deepEqual(await s.invoke('get_app_setting', { key: 'language' }), { ok: true, value: 'de' });

    await app.stop();
    // never stopped twice: a second stop of the same driver waits for ever
    app = null;
    app = await App.start(home);
    s = app.session;
    await waitForFrame(s);
    await s.waitFor(() => s.execute('return document.documentElement.lang === "de"'), 'the stored language at start');
    await openSettings(s);
    const again = await state(s);
    assert.deepEqual(again, now);
    if (german !== null) {
      // after the rail's marker has moved
      await sleep(400);
      saveScreenshot(app, 'settings-german-day');
    }

    // and back: English hides the note again
    await s.click(await s.find('.settings-page .set4-seg-btn[lang="en"]'));
    await s.click(await s.find('.settings-page .set4-seg-btn:first-child'));
    await s.waitFor(() => s.execute('return document.documentElement.lang === "en"'), 'the English interface');
    assert.deepEqual(await state(s), {
      lang: 'en', look: null, scheme: 'dark', stored: 'night', pressed: ['night', 'en'], note: false, records: 'Records',
    });
  });
});

describe('the update check', () => {
  const NEWER = { version: '1.2.0', windows: { url: 'https://downloads.kestrin.eu/lumet/Kestrin-LUMET-1.2.0.msi' } };
  const SAME = { version: '1.1.2', windows: { url: 'https://downloads.kestrin.eu/lumet/Kestrin-LUMET-1.1.2.msi' } };
  let home;
  let app;
  let server;
  before(async () => {
    server = await serveManifest(NEWER);
    home = new Home().settle();
    home.extraEnv = { KESTRIN_UPDATE_BASE: server.base };
  });
  after(async () => {
    await app?.stop();
    await server?.stop();
    home?.remove();
  });

  const fetched = () => server.requests.filter((r) => r.method === 'GET' && r.url === '/latest.json').length;

  test('a newer version opens the dialog about 3 s after start; "Update now" opens the address and defers', async () => {
    app = await App.start(home);
    const started = Date.now();
    const s = app.session;
    assert.equal(await present(s, '#update-dialog-title'), false);
    await waitFor(s, '#update-dialog-title', 'the update dialog', 15000);
    const seen = Date.now() - started;
    assert.equal(fetched(), 1);
    const askedAfter = server.requests[0].at - started;
    assert.ok(askedAfter >= 2000 && seen < 10000, `asked ${askedAfter} ms, shown ${seen} ms after the page was ready`);
    const dialog = await s.execute(`const d = document.querySelector('[role=dialog][aria-labelledby="update-dialog-title"]');
      return { modal: d.getAttribute('aria-modal'), title: d.querySelector('h2').textContent, body: d.querySelector('p').textContent,
               buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
               z: getComputedStyle(d.parentElement).zIndex }`);
    assert.deepEqual(dialog, {
      modal: 'true', title: 'Update available', body: 'Kestrin LUMET v1.2.0 is ready to install.', buttons: ['Update now', 'Later'], z: '80',
    });
    await shots(app, 'update-dialog');

    await press(s, '[role=dialog] button', 'Update now');
    await waitGone(s, '#update-dialog-title', 'the dialog to close');
    await s.waitFor(() => home.opened().includes(NEWER.windows.url), 'the download address at the opener');
    const deferred = await s.waitFor(async () => (await s.invoke('get_app_setting', { key: 'updates_deferred_until' })).value, 'the deferral');
    assert.match(deferred, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.ok(Math.abs(Date.parse(deferred) - (Date.now() + 86400000)) < 60000, deferred);
    const last = await s.invoke('get_app_setting', { key: 'updates_last_checked' });
    assert.ok(Math.abs(Date.parse(last.value) - Date.now()) < 60000, JSON.stringify(last));
  });

  test('while deferred the next start does not ask; the same version opens no dialog and reads up to date', async () => {
    await app.stop();
    app = null;
    app = await App.start(home);
    let s = app.session;
    await sleep(5000);
    assert.equal(fetched(), 1, 'no automatic check while deferred');
    assert.equal(await present(s, '#update-dialog-title'), false);

    await app.stop();
    app = null;
    home.call('set_app_setting', { key: 'updates_deferred_until', value: '' });
    server.set(SAME);
    app = await App.start(home);
    s = app.session;
    await s.waitFor(() => fetched() === 2, 'the automatic check', 15000);
    await sleep(1500);
    assert.equal(await present(s, '#update-dialog-title'), false, 'the same version offers nothing');
    await openSettings(s);
    await openRow(s, 'Updates');
    const body = await rowBody(s, 'Updates');
    await s.waitFor(async () => (await texts(s, `${body} p`)).includes('Kestrin LUMET is up to date.'), 'the up-to-date line');
    const lines = await texts(s, `${body} p`);
    assert.ok(lines.some((l) => l.startsWith('Last checked: ') && !l.endsWith('Never')), lines.join(' | '));
    assert.equal(await s.execute('return document.querySelector(arguments[0] + " [role=switch]").getAttribute("aria-checked")', body), 'true');
    await shots(app, 'settings-updates');

    // "Check now" finds a newer version: the dialog lies above the page; "Later" closes it
    server.set(NEWER);
    await press(s, `${body} button`, 'Check now');
    await waitFor(s, '#update-dialog-title', 'the update dialog over the page');
    assert.equal(fetched(), 3);
    assert.ok(await present(s, '.settings-page'), 'the page stays');
    await shots(app, 'update-dialog-over-settings');
    await press(s, '[role=dialog] button', 'Later');
    await waitGone(s, '#update-dialog-title', 'the dialog to close');
    assert.equal(home.opened().filter((o) => o === NEWER.windows.url).length, 1, '"Later" opens nothing');
  });
});

describe('the handle claim', () => {
  let home;
  let app;
  let service;
  let stopKeyring;
  let publicKey;
  let log;
  before(async () => {
    home = new Home().settle();
    const script = join(home.dir, 'service.json');
    log = join(home.dir, 'service.jsonl');
    // the first claim meets a taken handle, the next one succeeds
    writeFileSync(script, JSON.stringify({ '/handles': [{ status: 409, body: '{"error":"handle_taken"}' }, { status: 201 }] }));
    service = await startServer('network/verify_service.py', [script, log]);
    home.extraEnv = { KESTRIN_NETWORK_BASE: service.base + '/' };
    stopKeyring = await startKeyring(home);
    publicKey = home.call('generate_identity').publicKeyHex;
    app = await App.start(home);
    await waitForFrame(app.session);
  });
  after(async () => {
    await app?.stop();
    await service?.stop();
    stopKeyring?.();
    home?.remove();
  });

  const claims = () =>
    existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((e) => e.path === '/handles') : [];
  const dialog = '[role=dialog][aria-labelledby="handle-dialog-title"]';
  const submit = () => byText(app.session, `${dialog} button`, 'Claim this handle');
  const submitEnabled = async () => app.session.execute('return !arguments[0].disabled', { 'element-6066-11e4-a52e-4f735466cecf': await submit() });

  test('a taken handle shows its text; an edited one is claimed and shown in the settings', async () => {
    const s = app.session;
    await openSettings(s);
    await openRow(s, 'Public handle');
    const body = await rowBody(s, 'Public handle');
    await pressWhenThere(s, `${body} button`, 'Claim a handle', 'the claim button');
    await waitFor(s, dialog, 'the handle dialog');
    assert.equal(await text(s, `${dialog} h2`), 'Claim a public handle');

    const input = await s.find('#handle-input');
    await s.type(input, 'Mi');
    assert.equal(await s.execute('return document.querySelector("#handle-input").value'), 'mi');
    assert.equal(await text(s, `${dialog} p.text-xs`), 'At least 3 characters');
    assert.equal(await submitEnabled(), false);
    await s.type(input, 'ra_Oka for!');
    assert.equal(await s.execute('return document.querySelector("#handle-input").value'), 'miraokafor');
    assert.equal(await text(s, `${dialog} p.text-xs`), 'Looks good');
    await shots(app, 'handle-dialog-input');

    await s.click(await submit());
    await waitFor(s, `${dialog} [role=alert]`, 'the refusal');
    assert.equal(await text(s, `${dialog} [role=alert]`), 'This handle is already claimed by a different key.');
    assert.equal(await submitEnabled(), false, 'no second try of the same text before an edit');
    assert.equal(await s.execute('return document.querySelector("#handle-input").value'), 'miraokafor');
    await shots(app, 'handle-dialog-taken');

    await s.type(input, '-studio');
    assert.equal(await present(s, `${dialog} [role=alert]`), false, 'an edit clears the error');
    assert.equal(await submitEnabled(), true);
    await s.click(await submit());
    await s.waitFor(async () => (await texts(s, `${dialog} h3`)).includes('Handle claimed'), 'the success view');
    const url = 'https://verify.kestrin.eu/@miraokafor-studio';
    assert.deepEqual(await texts(s, `${dialog} .font-mono`), [url]);
    assert.equal(await text(s, `${dialog} p`), 'Your profile:');
    await shots(app, 'handle-dialog-success');

    // the service saw two signed claims by the identity's key
    const seen = claims();
    assert.deepEqual(seen.map((c) => [JSON.parse(c.body).handle, c.valid, c.problem]), [['miraokafor', true, ''], ['miraokafor-studio', true, '']]);
    assert.ok(seen.every((c) => JSON.parse(c.body).public_key === publicKey));

    await press(s, `${dialog} button`, 'Open profile');
    await s.waitFor(() => home.opened().includes(url), 'the profile at the opener');
    await press(s, `${dialog} button`, 'Dismiss');
    await waitGone(s, dialog, 'the dialog to close');
    // the section took the claim at once; the back end keeps it for the next opening
    assert.deepEqual(await texts(s, `${body} .set4-box p`), ['Handle claimed', '@miraokafor-studio', url]);
    assert.deepEqual(await s.invoke('get_app_setting', { key: 'claimed_handle' }), { ok: true, value: 'miraokafor-studio' });
    await s.click(await s.find('.side-rail [data-tour="audit"]'));
    await openSettings(s);
    await openRow(s, 'Public handle');
    const reopened = await rowBody(s, 'Public handle');
    await s.waitFor(async () => (await texts(s, `${reopened} .set4-box p`)).length === 3, 'the stored handle');
    assert.deepEqual(await texts(s, `${reopened} .set4-box p`), ['Handle claimed', '@miraokafor-studio', url]);
    assert.ok(await byText(s, `${reopened} button`, 'Open profile'));
  });
});
