// The window's screens in German, night and day, for the eye: the guided flow without and with
// detectors, the setup panel, publishing, Records and its dialogs, the Article 50 Check, and the
// update and handle dialogs. Taken only into KESTRIN_E2E_SCREENSHOTS; the English tests carry the
// behaviour, so the walk asserts no more than it needs to get from screen to screen. What the
// page itself finds cut off, too wide or left in English is logged beside each screenshot.

import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { CLICKS, pick } from './lib/check.mjs';
import { flatten, loadDictionary } from './lib/dictionary.mjs';
import { present, waitForCss, waitGone } from './lib/dom.mjs';
import { dropOn, xdotool } from './lib/drag.mjs';
import { goTo } from './lib/entries.mjs';
import { advanceHeld, analyseAndDeclare, continueFromPhrase, duringAnalysis, holdAdvance, releaseAdvance } from './lib/flow.mjs';
import { installModels, saveScreenshot, startKeyring, windowSuite } from './lib/harness.mjs';
import { phraseShown } from './lib/identity.mjs';
import { LAYOUT_FAULTS, SHOWN_TEXTS } from './lib/layout.mjs';
import { shots as bothLooks } from './lib/looks.mjs';
import { makeImage, makeLargePng, makePng } from './lib/media.mjs';
import { allowStamps, refuseStamps, startGate } from './lib/outside.mjs';
import { openRow as openSettingsRow, openSettings, rowBody, serveManifest } from './lib/pages.mjs';
import { resize } from './lib/screens.mjs';
import { startServer } from './lib/servers.mjs';
import { downloadsFor, panel, waitForPanel } from './lib/setup.mjs';

const SKIP = process.env.KESTRIN_E2E_SCREENSHOTS ? false : 'screenshots only: set KESTRIN_E2E_SCREENSHOTS=DIR to take them';

const de = flatten(await loadDictionary('de'));
const en = flatten(await loadDictionary('en'));
// English texts of the keys that German says otherwise: seen on a German screen, they were missed
const english = new Set(Object.keys(en).filter((k) => de[k] !== en[k] && /\p{L}{3}/u.test(en[k])).map((k) => en[k]));

// A home that starts the window in German.
const inGerman = (home) => home.call('set_app_setting', { key: 'language', value: 'de' });

// The stored language is read once the page is up: the rail then names Records in German.
async function germanShown(s) {
  await waitForCss(s, '.side-rail [data-tour=audit] span', 'the rail');
  await s.waitFor(() => s.execute('return document.documentElement.lang === "de"'), 'the German interface');
  await s.waitFor(() => s.execute('return document.querySelector(".side-rail [data-tour=audit] span").textContent === arguments[0]', de['nav.records']),
    'the German rail');
}

// de-NAME-night and de-NAME-day; what the page finds wrong goes into `found`.
async function shots(app, found, name) {
  const s = app.session;
  await bothLooks(app, `de-${name}`, { settle: 300 });
  for (const fault of await s.execute(LAYOUT_FAULTS)) found.push(`${name}: ${fault}`);
  for (const text of await s.execute(SHOWN_TEXTS))
    if (english.has(text.replace(/^(placeholder|aria-label|title)=/, ''))) found.push(`${name}: left in English: ${text}`);
}

// Each test logs what its screens showed wrong, and a picture when it fails.
function screens(suite, name, fn) {
  test(name, { skip: SKIP }, async (t) => {
    const found = [];
    try {
      await fn(suite.app.session, (shot) => shots(suite.app, found, shot));
    } catch (e) {
      try {
        saveScreenshot(suite.app, `de-failure-${name.split(':')[0].replace(/\W+/g, '-')}`);
      } catch (shotError) {
        t.diagnostic(`no picture of the failure: ${shotError.message}`);
      }
      throw e;
    } finally {
      for (const f of found) t.diagnostic(f);
    }
  });
}

const click = async (s, css) => s.click(await s.find(css));

describe('in German without detectors', () => {
  let keyring;
  let photo;
  const suite = windowSuite({
    skip: SKIP,
    prepare: async (home, stops) => {
      inGerman(home);
      keyring = await startKeyring(home);
      stops.push(keyring);
      const manifest = await serveManifest({ version: '1.2.0', windows: { url: 'https://downloads.kestrin.eu/lumet/Kestrin-LUMET-1.2.0.msi' } });
      stops.push(manifest.stop);
      home.extraEnv = { ...home.extraEnv, KESTRIN_UPDATE_BASE: manifest.base };
      // about 800 kB a second: a few megabytes move while the panel is looked at
      await downloadsFor(home, ['slow:32768:40'], stops);
      photo = join(home.dir, 'Strandspaziergang.png');
      makeImage(photo);
    },
    ready: (app) => germanShown(app.session),
  });

  screens(suite, 'the update dialog and the no-model step', async (s, shot) => {
    await waitForCss(s, '#update-dialog-title', 'the update dialog', 15000);
    await shot('update-dialog');
    await click(s, '[role=dialog][aria-labelledby="update-dialog-title"] button:not(.btn-primary)');
    await waitGone(s, '#update-dialog-title', 'the update dialog to close');

    await dropOn(suite.app, '.drop4', [photo]);
    await waitForCss(s, '.afail4 .setup-card', 'the no-model step');
    await shot('analyse-no-model');
    await click(s, '.back4');
    await waitForCss(s, '.drop4', 'the drop area again');
  });

  screens(suite, 'the setup panel: running and paused', async (s, shot) => {
    await resize(s, 1280, 900);
    await waitForPanel(s, 'the idle panel', (p) => p.state === 'idle' && p.buttons.length === 1);
    await click(s, '.hero4 > .setup-card .setup-buttons button');
    await waitForPanel(s, 'the first megabytes', (p) => p.state === 'running' && Number(/^(\d+)/.exec(p.rows[0]?.state)?.[1]) >= 2);
    await shot('setup-running');
    // the one button while it runs cancels, keeping what came
    assert.equal((await panel(s)).buttons.length, 1);
    await click(s, '.hero4 > .setup-card .setup-buttons button');
    await waitForPanel(s, 'the paused panel', (p) => p.state === 'cancelled' && p.saved !== null);
    await shot('setup-paused');
    await resize(s, 1100, 720);
  });

  screens(suite, 'the declaration with a reason and the identity dialog: intro, generating, phrase', async (s, shot) => {
    await dropOn(suite.app, '.drop4', [photo]);
    await waitForCss(s, '.afail4', 'the no-model step');
    await click(s, '.afail4 .actionbar4 .btn4');
    await waitForCss(s, '.attest4', 'the declaration step');
    await click(s, '.opt4[aria-labelledby="opt-correctToAi-t"]');
    if (!(await s.execute('return document.querySelector(".note4").open'))) await click(s, '.note4 summary');
    await s.type(await s.find('.note4 textarea'), 'Mit einem Bildgenerator erstellt');
    await shot('confirm-with-reason');
    await click(s, '.attest4 .navr4 .btn4');

    await waitForCss(s, '[role=dialog][aria-modal=true]', 'the identity dialog');
    await shot('identity-intro');
    // the keyring holds its answer, so the dialog stays at generating for the pictures
    keyring.pause();
    try {
      await click(s, '[role=dialog] button');
      await waitForCss(s, '[role=dialog] .animate-pulse-soft', 'the generating stage', 5000);
      await shot('identity-generating');
    } finally {
      keyring.resume();
    }
    await phraseShown(s);
    await shot('identity-phrase');
    await continueFromPhrase(s);
    await waitForCss(s, '.disclose4', 'the disclose step');
  });
});

describe('in German with detectors', () => {
  let gate;
  let folder;
  const files = {};
  const suite = windowSuite({
    skip: SKIP,
    prepare: async (home, stops) => {
      inGerman(home);
      installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3' });
      stops.push(await startKeyring(home));
      // publishing: stored, stored already, refused; a handle: taken, then claimed
      const script = join(home.dir, 'service.json');
      writeFileSync(script, JSON.stringify({
        '/publish': [
          { status: 200 },
          { status: 200, body: '{"id":"rec-again","url":"https://verify.kestrin.eu/r/again","stored":false}' },
          { status: 422 },
        ],
        '/handles': [{ status: 409, body: '{"error":"handle_taken"}' }, { status: 201 }],
      }));
      const service = await startServer('network/verify_service.py', [script, join(home.dir, 'service.jsonl')]);
      stops.push(service.stop);
      gate = await startGate(service.port);
      stops.push(gate.stop);
      home.extraEnv = { ...home.extraEnv, KESTRIN_NETWORK_BASE: gate.base + '/' };
      folder = join(home.dir, 'Bilder');
      mkdirSync(folder);
      for (const [kind, name, shade] of [['png', 'Strandspaziergang.png', 120], ['jpg', 'Hafen.jpg', 60], ['webp', 'Skizze.webp', 200],
        ['gone', 'Verschwunden.jpg', 90]]) {
        files[kind] = join(folder, name);
        makeImage(files[kind], shade);
      }
      files.large = join(folder, 'Hafenpanorama.png');
      makeLargePng(files.large);
    },
    ready: (app) => germanShown(app.session),
  });

  // The ready step once the entry's facts are in (the fingerprint is shown grouped, with an ellipsis).
  const readyShown = (s) =>
    s.waitFor(() => s.execute(`return [...document.querySelectorAll('[data-testid=ready-rows] dd.mono')]
      .some((d) => d.textContent.includes('…'))`), 'the ready step', 30000);
  const toStamp = async (s) => {
    await click(s, '.disclose4 .navr4 .btn4');
    await waitForCss(s, '.stamp4', 'the stamp step');
  };
  const stampNow = (s) => click(s, '.stamp4-acts .btn4.acc');
  // the ready step's buttons: publishing (first while idle), the next file, another file (last)
  const publishButton = '.opt4box-btns > button.btn4.sec:first-child';
  const showPublish = (s) => s.execute('document.querySelector(".opt4box").scrollIntoView({ block: "end" })');
  const consentAndPublish = async (s) => {
    await click(s, publishButton);
    await waitForCss(s, '.pub4-consent', 'the consent box');
    await showPublish(s);
  };

  screens(suite, 'the analysing step and the verdict', async (s, shot) => {
    await duringAnalysis(suite.app, files.large, (look) => saveScreenshot(suite.app, `de-analysing-${look}`));
    await holdAdvance(s);
    await dropOn(suite.app, '.drop4', [files.png, files.jpg, files.webp]);
    await waitForCss(s, '.analyze4 .verdict4', 'the verdict', 30000);
    await advanceHeld(s);
    await shot('analyse-verdict');
    await releaseAdvance(s);
  });

  screens(suite, 'the PNG: disclose, stamp, ready and published', async (s, shot) => {
    await analyseAndDeclare(s, 'correctToAi', { firstIdentity: true });
    await click(s, '.seg4 button:nth-child(3)');
    await waitForCss(s, '.seg4 button:nth-child(3).tab-active', 'the Podcast tab');
    await shot('disclose-podcast');
    await toStamp(s);
    await s.waitFor(() => s.execute(`return [...document.querySelectorAll('[data-testid=stamp-summary] dd')]
      .every((d) => d.textContent !== '…')`), 'the entry facts');
    await shot('stamp-summary');
    await stampNow(s);
    await readyShown(s);
    await shot('ready-stamped');

    await consentAndPublish(s);
    await shot('publish-consent');
    gate.hold();
    try {
      await click(s, '.pub4-consent .btn-primary');
      await waitForCss(s, '.pub4-line[role=status]', 'the pending line');
      await s.waitFor(() => gate.waiting() > 0, 'the request at the gate');
      await shot('publish-pending');
    } finally {
      gate.release();
    }
    await waitForCss(s, '.pub4-id', 'the verification id');
    await showPublish(s);
    await shot('publish-success');
  });

  screens(suite, 'the JPEG: a failed stamp, skipped, and already published', async (s, shot) => {
    await click(s, '.opt4box-btns .btn4.acc');
    await analyseAndDeclare(s, 'confirm');
    await toStamp(s);
    refuseStamps(suite.home);
    try {
      await stampNow(s);
      await waitForCss(s, '.stamp4-err', 'the failure panel');
      await shot('stamp-failed');
    } finally {
      allowStamps(suite.home);
    }
    await click(s, '.stamp4-err .stamp4-btns .btn4:last-child');
    await readyShown(s);
    await shot('ready-skipped');
    await consentAndPublish(s);
    await click(s, '.pub4-consent .btn-primary');
    await waitForCss(s, '.pub4-done', 'the already-published line');
    await showPublish(s);
    await shot('publish-already');
  });

  screens(suite, 'the WebP and a source gone: not stamped, and a refused publication', async (s, shot) => {
    await click(s, '.opt4box-btns .btn4.acc');
    await analyseAndDeclare(s, 'correctToAuthentic');
    await shot('disclose-authentic');
    await toStamp(s);
    await stampNow(s);
    await readyShown(s);
    await waitForCss(s, '[data-testid=ready-rows] .kv4-warm', 'the unsupported line');
    await shot('ready-unsupported');
    await click(s, '.opt4box-btns > button.btn4.sec:last-child');
    await waitForCss(s, '.drop4', 'the drop area again');

    await dropOn(suite.app, '.drop4', [files.gone]);
    await analyseAndDeclare(s, 'correctToAi');
    await toStamp(s);
    rmSync(files.gone);
    await stampNow(s);
    await readyShown(s);
    await waitForCss(s, '[data-testid=ready-rows] .kv4-warm', 'the failed-stamp line');
    await shot('ready-stamp-failed');
    await consentAndPublish(s);
    await click(s, '.pub4-consent .btn-primary');
    await waitForCss(s, '.pub4-error', 'the publish error');
    await showPublish(s);
    await shot('publish-rejected');
    await click(s, '.pub4-error .pub4-back');
  });

  screens(suite, 'Records: the list, each kind of entry, and the confirm-or-correct dialog', async (s, shot) => {
    const { home } = suite;
    // beside the flow's entries: an analysed photo, a file that is no picture, a saved assessment
    const stall = join(home.dir, 'Marktstand.png');
    makePng(stall, [200, 80, 40]);
    const analysed = home.call('scan_file', { filePath: stall });
    home.call('analyze_image', { entryId: analysed.id });
    const broken = join(home.dir, 'Kaputter Scan.png');
    writeFileSync(broken, 'kein Bild');
    const pending = home.call('scan_file', { filePath: broken });
    home.call('save_assessment', {
      answersJson: '{"contentType":["image"],"obligationLevel":"partial"}',
      assessmentText: 'Die Kennzeichnungspflicht gilt wahrscheinlich für einen Teil Ihrer Arbeit.',
    });
    const entries = home.call('get_audit_entries', { limit: 50 });
    const idOf = (pred) => entries.find(pred).id;
    const ids = {
      stamp: idOf((e) => e.fileType === 'stamp'),
      assessment: idOf((e) => e.fileType === 'assessment'),
      pending: pending.id,
      analysed: analysed.id,
    };
    const stamped = idOf((e) => e.fileName === 'Strandspaziergang.png' && e.fileType === 'image');

    await goTo(s, 'audit');
    await s.waitFor(() => s.execute('return arguments[0].every((id) => document.querySelector(`.recs4 .rec4[data-entry-id="${id}"]`))',
      [...Object.values(ids), stamped]), 'the entries in the list', 20000);
    // tall enough for most rows, at the screen's top so that none of it is off the screen; the
    // pointer (where the last drop left it) goes off the window, so no row shows its tooltip
    await s.cmd('POST', '/window/rect', { x: 0, y: 0, width: 1280, height: 1000 });
    await resize(s, 1280, 1000);
    xdotool('mousemove', 1900, 1060);
    await shot('records-list');
    await resize(s, 1100, 720);

    const openEntry = async (id) => {
      await click(s, `.recs4 .rec4[data-entry-id="${id}"] .rec4-name`);
      await waitForCss(s, '.edlg4-backdrop .edlg4-panel', 'the entry dialog');
    };
    const closeEntry = async () => {
      await click(s, '.edlg4-backdrop:not(.edlg4-top) .edlg4-head .eicon4');
      await waitGone(s, '.edlg4-backdrop', 'the entry dialog to close');
    };
    for (const [variant, id] of Object.entries(ids)) {
      await openEntry(id);
      assert.equal(await s.execute('return document.querySelector(".edlg4-panel").dataset.variant'), variant);
      if (variant === 'analysed') await waitForCss(s, '[data-testid=caption-block] .ecap4', 'the caption');
      await shot(`entry-${variant}`);
      if (variant !== 'analysed') await closeEntry();
    }

    // the confirm-or-correct dialog on the analysed photo, never stamped: saved
    const declare = async (option, reason) => {
      await click(s, '.edlg4-body > .ebox4:not([data-testid]) .ebtn4-main');
      await waitForCss(s, '.edlg4-top [role=dialog]', 'the confirm-or-correct dialog');
      await click(s, `.edlg4-top .eopt4:nth-child(${option})`);
      await s.type(await s.find('.edlg4-top textarea'), reason);
    };
    const sign = async () => click(s, '.edlg4-top .ebtn4-main.ebtn4-wide');
    await declare(3, 'Mit meiner eigenen Kamera aufgenommen');
    await shot('confirm-or-correct');
    await sign();
    await waitForCss(s, '.edlg4-top .ebox4-ok', 'the saved declaration');
    assert.equal(await present(s, '.edlg4-top .ebox4:not(.ebox4-ok)'), false, 'no re-stamp offer');
    await shot('confirm-saved');
    await click(s, '.edlg4-top .edlg4-head .eicon4');
    await waitGone(s, '.edlg4-top', 'the confirm-or-correct dialog to close');
    await closeEntry();

    // on the photo stamped in the flow: the offer to stamp again
    await openEntry(stamped);
    await declare(2, 'Aus einer Texteingabe erzeugt');
    await sign();
    await waitForCss(s, '.edlg4-top .ebox4:not(.ebox4-ok)', 'the re-stamp offer');
    await shot('confirm-restamp-offer');
    await click(s, '.edlg4-top .ebox4:not(.ebox4-ok) .ebtn4:not(.ebtn4-main)');
    await click(s, '.edlg4-top .edlg4-head .eicon4');
    await waitGone(s, '.edlg4-top', 'the confirm-or-correct dialog to close');
    await closeEntry();
  });

  screens(suite, 'the Article 50 Check: empty and each level', async (s, shot) => {
    await goTo(s, 'calculator');
    await waitForCss(s, '.calc4 .q4', 'the questionnaire');
    await shot('check-empty');
    for (const [n, [level, clicks]] of Object.entries(CLICKS).entries()) {
      if (n > 0) {
        await click(s, '.result4 .calc4-sec');
        await waitForCss(s, '.calc4-form', 'the questionnaire again');
      }
      for (const [question, value] of clicks) await pick(s, question, value);
      await click(s, '.calc4-form .calc4-actions .btn-primary');
      await waitForCss(s, `.result4 .calc4-badge.${level}`, `the ${level} result`);
      await shot(`check-${level}`);
    }
    // the longest result, from its level badge on
    await s.execute('document.querySelector(".result4").scrollIntoView({ block: "start" })');
    await shot('check-full-top');
  });

  screens(suite, 'the handle dialog: input, taken and claimed', async (s, shot) => {
    const dialog = '[role=dialog][aria-labelledby="handle-dialog-title"]';
    await openSettings(s);
    await openSettingsRow(s, de['handle.sectionTitle']);
    await click(s, `${await rowBody(s, de['handle.sectionTitle'])} .btn4.set4-quiet`);
    await waitForCss(s, dialog, 'the handle dialog');
    const input = await s.find('#handle-input');
    await s.type(input, 'miraokafor');
    await waitForCss(s, `${dialog} p.text-xs`, 'the handle check');
    await shot('handle-dialog-input');
    await click(s, `${dialog} button[type=submit]`);
    await waitForCss(s, `${dialog} [role=alert]`, 'the refusal');
    await shot('handle-dialog-taken');
    await s.type(input, '-studio');
    await click(s, `${dialog} button[type=submit]`);
    await waitForCss(s, `${dialog} h3`, 'the claimed handle');
    await shot('handle-dialog-success');
  });
});
