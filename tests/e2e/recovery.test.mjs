// The settings page's range report and recovery phrase in the real window: the report makes
// the identity through its dialog and lands signed in Downloads; the phrase revealed later is
// the one shown then, and hides itself after a minute.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { App, Home, startKeyring } from './lib/harness.mjs';
import { phraseShown } from './lib/identity.mjs';
import {
  PYTHON,
  byText,
  openRow,
  openSettings,
  press,
  pressWhenThere,
  publicKeyOfPhrase,
  rowBody,
  setField,
  shots,
  text,
  texts,
  utcDay,
  waitFor,
  waitGone,
} from './lib/pages.mjs';
import { sleep } from './lib/webdriver.mjs';

const TESTS = fileURLToPath(new URL('..', import.meta.url));
const MODAL = '[role=dialog][aria-modal=true]:not(.settings-page)';

describe('the range report and the recovery phrase', () => {
  let home;
  let app;
  let stopKeyring;
  let phrase;
  before(async () => {
    home = new Home().settle();
    stopKeyring = await startKeyring(home);
    // one picture and one assessment in the log; the report asks for assessments only
    const png = join(home.dir, 'harbour.png');
    execFileSync(PYTHON, ['-c', `from PIL import Image; Image.new('RGB', (8, 8), (20, 90, 160)).save(${JSON.stringify(png)})`]);
    home.call('scan_file', { filePath: png });
    home.call('save_assessment', { answersJson: '{"contentType":["audio"]}', assessmentText: 'An assessment for the report.' });
    app = await App.start(home);
    await waitFor(app.session, '.side-rail nav', 'the frame');
  });
  after(async () => {
    await app?.stop();
    stopKeyring?.();
    home?.remove();
  });

  test('a range report makes the identity first, lands in Downloads signed and goes to the opener', async () => {
    const s = app.session;
    await openSettings(s);
    await openRow(s, 'Recovery phrase');
    const phraseRow = await rowBody(s, 'Recovery phrase');
    await s.waitFor(() => text(s, `${phraseRow} p`), 'the identity question');
    assert.match(await text(s, `${phraseRow} p`), /^No identity created yet\./);

    await openRow(s, 'Generate range report');
    const form = await rowBody(s, 'Generate range report');
    const now = Date.now();
    const dates = await s.execute('return [...document.querySelectorAll(arguments[0] + " input[type=date]")].map((i) => i.id)', form);
    assert.equal(dates.length, 2);
    // the form starts at the last seven days
    assert.deepEqual(await s.execute('return arguments[0].map((id) => document.getElementById(id).value)', dates), [utcDay(now - 7 * 86400000), utcDay(now)]);
    assert.equal(await setField(s, `[id="${dates[0]}"]`, utcDay(now - 86400000)), utcDay(now - 86400000));
    await setField(s, `[id="${dates[1]}"]`, utcDay(now));
    assert.equal(await setField(s, `${form} select`, 'assessment'), 'assessment');
    assert.deepEqual(await texts(s, `${form} select option`), ['All entries', 'Images only', 'Audio only', 'Video only', 'Assessments only']);

    // no identity yet: its dialog comes first
    await press(s, `${form} button`, 'Generate report');
    await waitFor(s, MODAL, 'the identity dialog');
    assert.equal(await text(s, `${MODAL} h2`), 'Create your cryptographic identity');
    await press(s, `${MODAL} button`, 'Generate identity');
    const words = await phraseShown(s, MODAL);
    phrase = words.join(' ');
    await s.click(await s.find(`${MODAL} input[type=checkbox]`));
    await press(s, `${MODAL} button`, 'Continue');
    await waitGone(s, MODAL, 'the identity dialog to close');
    await s.waitFor(async () => (await texts(s, `${form} button`)).includes('Report saved'), 'the saved state', 30000);
    // and back to the plain button after 3 s
    await pressWhenThere(s, `${form} button`, 'Generate report', 'the button again', 6000).catch(async (e) => {
      throw new Error(`${e.message}: ${await texts(s, `${form} button`)}`);
    });
    // a second report needs no dialog now
    await s.waitFor(async () => (await texts(s, `${form} button`)).includes('Report saved'), 'the second report', 30000);
    assert.equal(await s.execute('return !!document.querySelector(arguments[0])', MODAL), false);
    assert.equal(await s.execute('return document.querySelectorAll(arguments[0] + " [role=alert]").length', form), 0);
    // the recovery-phrase row knows of the new identity at once
    await s.waitFor(() => byText(s, `${phraseRow} button`, 'Show recovery phrase'), 'the recovery phrase offered');
    assert.match(await text(s, `${phraseRow} p`), /^Your recovery phrase was set when you created your cryptographic identity\./);

    const reports = readdirSync(home.downloads).filter((f) => /^kestrin-report-range-.*\.pdf$/.test(f));
    assert.equal(reports.length, 2, readdirSync(home.downloads).join());
    for (const name of reports) {
      const file = join(home.downloads, name);
      const check = JSON.parse(execFileSync(PYTHON, [join(TESTS, 'reports', 'check_report_signature.py'), file], { encoding: 'utf8' }));
      assert.equal(check.valid, true, JSON.stringify(check));
      assert.deepEqual(check.tampered_valid, [false, false, false]);
      // signed by the key of the phrase the dialog showed
      assert.equal(check.public_key, publicKeyOfPhrase(phrase));
      const body = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
      assert.match(body, /Compliance Assessment/);
      assert.doesNotMatch(body, /harbour\.png/, 'the type filter keeps pictures out');
      await s.waitFor(
        () => home.opened().some((o) => (o.startsWith('file://') ? fileURLToPath(o) : o) === file),
        `the opener to be asked for ${name}`,
      );
    }
  });

  test('the phrase revealed after its confirmation is the one shown at creation; it hides after 60 s', async () => {
    const s = app.session;
    // a fresh page asks again whether an identity exists
    await s.click(await s.find('.side-rail [data-tour="audit"]'));
    await openSettings(s);
    await openRow(s, 'Recovery phrase');
    const row = await rowBody(s, 'Recovery phrase');
    await pressWhenThere(s, `${row} button`, 'Show recovery phrase', 'the reveal button');
    assert.equal(await text(s, `${row} p`), 'Are you on a trusted device? The phrase will be visible until you hide it.');
    assert.deepEqual(await texts(s, `${row} button`), ['Confirm', 'Dismiss']);
    await press(s, `${row} button`, 'Dismiss');
    await pressWhenThere(s, `${row} button`, 'Show recovery phrase', 'the reveal button again');

    const reveal = async () => {
      await press(s, `${row} button`, 'Confirm');
      await s.waitFor(() => s.execute('return document.querySelectorAll(arguments[0] + " ol li").length === 12', row), 'the revealed words');
      return Date.now();
    };
    const shown = () => s.execute('return [...document.querySelectorAll(arguments[0] + " ol li")].map((li) => li.lastElementChild.textContent)', row);
    const countdown = async () => {
      const line = await s.execute('return [...document.querySelectorAll(arguments[0] + " span")].map((e) => e.textContent).find((t) => /^Hiding in /.test(t)) ?? null', row);
      const m = /^Hiding in (\d+)s$/.exec(line ?? '');
      return m ? Number(m[1]) : null;
    };

    // "Hide now" clears at once
    await reveal();
    assert.equal((await shown()).join(' '), phrase);
    await press(s, `${row} button`, 'Hide now');
    await s.waitFor(() => byText(s, `${row} button`, 'Show recovery phrase'), 'the hidden state', 2000);
    assert.equal(await s.execute('return document.querySelectorAll(arguments[0] + " ol li").length', row), 0);

    await press(s, `${row} button`, 'Show recovery phrase');
    const revealedAt = await reveal();
    assert.equal((await shown()).join(' '), phrase);
    const first = await countdown();
    assert.ok(first === 60 || first === 59, `the countdown starts at 60 (read ${first})`);
    await shots(app, 'settings-phrase');
    await sleep(3000 - (Date.now() - revealedAt) + 200);
    const later = await countdown();
    assert.ok(later >= 55 && later <= 57, `about 3 s later the countdown reads ${later}`);

    await waitGone(s, `${row} ol li`, 'the phrase to hide itself', 70000);
    const hiddenAfter = Date.now() - revealedAt;
    assert.ok(hiddenAfter > 58000 && hiddenAfter < 63000, `hidden after ${hiddenAfter} ms`);
    assert.ok(await byText(s, `${row} button`, 'Show recovery phrase'));
    assert.equal(await countdown(), null);
  });
});
