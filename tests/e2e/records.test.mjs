// The Records view and the entry dialog in the real window, with small test detectors: files
// dropped on the view are recorded and analysed, an entry shows its captions, a declaration made
// in the confirm-or-correct dialog regenerates them, and the PDF report is signed and opened.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { dropOn } from './lib/drag.mjs';
import {
  PYTHON,
  assertionOf,
  clickText,
  exists,
  findByText,
  goTo,
  openRow,
  readC2pa,
  rowOf,
  rows,
  shots,
  textOf,
  verifyDeclaration,
  waitFor,
  waitGone,
} from './lib/entries.mjs';
import { App, Home, installModels, startKeyring } from './lib/harness.mjs';
import { completeIdentity } from './lib/identity.mjs';
import { makePng, makeWav } from './lib/media.mjs';

const REPO = new URL('../..', import.meta.url).pathname;
const UNSUPPORTED = "This file type isn't supported: TXT files aren't supported yet. Try image, audio, or video.";

describe('the records view and the entry dialog', () => {
  let home;
  let app;
  let stopKeyring;
  let photo;
  let memo;
  let words;
  before(async () => {
    home = new Home().settle();
    installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3', audio: 'audio_const=2,-2' });
    stopKeyring = await startKeyring(home);
    photo = join(home.dir, 'Harbour at dusk.png');
    memo = join(home.dir, 'Voice memo.wav');
    makePng(photo);
    makeWav(memo);
    writeFileSync(join(home.dir, 'notes.txt'), 'shopping list\n');
    app = await App.start(home);
    await goTo(app.session, 'audit');
    await waitFor(app.session, '.dzf4', 'the empty list with its full drop zone');
  });
  after(async () => {
    await app?.stop();
    stopKeyring?.();
    home?.remove();
  });

  test('three dropped files whose second is not a media file: the other two are recorded and analysed', async () => {
    const s = app.session;
    await dropOn(app, '.dzf4', [photo, join(home.dir, 'notes.txt'), memo]);
    // the list is no longer empty, so the error is the slim form's pill, for 3 seconds
    await waitFor(s, '.dz4.error [role=alert]', 'the error pill', 10000);
    assert.equal(await textOf(s, '.dz4.error [role=alert]'), UNSUPPORTED);
    await s.waitFor(async () => {
      const r = await rows(s);
      return r.length === 2 && r.every((row) => row.tags[0].id === 'rec-tag-check-only');
    }, 'both rows analysed', 30000);
    const shown = await rows(s);
    assert.deepEqual(shown.map((r) => r.name), ['Voice memo.wav', 'Harbour at dusk.png']);
    for (const r of shown) {
      assert.match(r.meta, / · AI check result only, no declaration$/);
      assert.deepEqual(r.tags.map((t) => [t.id, t.text]), [['rec-tag-check-only', 'Check only'], ['rec-tag-device', 'On this device']]);
    }
    // the image row draws its thumbnail, the audio row its type icon
    await s.waitFor(async () => (await rows(s))[1].thumbnail === 'data:image/png;base64,', 'the thumbnail');
    assert.equal((await rows(s))[0].thumbnail, null);
    // the log holds exactly the two media files, each with its analysis
    const logged = home.call('get_audit_entries', { limit: 10 });
    assert.deepEqual(logged.map((e) => [e.fileName, e.fileType, e.analysis?.verdict]), [
      ['Voice memo.wav', 'audio', 'likelyai'],
      ['Harbour at dusk.png', 'image', 'likelyai'],
    ]);
    assert.equal(logged[0].analysis.metadata.kind, 'audio');
    await waitGone(s, '.dz4.error', 'the error to go after 3 seconds', 8000);
  });

  test('an entry shows its captions, and correcting it to authentic regenerates them', async () => {
    const s = app.session;
    const entry = home.call('get_audit_entries', { limit: 10 }).find((e) => e.fileName === 'Harbour at dusk.png');
    const before = home.call('generate_disclosures_for_entry', { entryId: entry.id, language: 'en' });
    const caption = (p) => before.platforms.find((x) => x.platform === p);
    await openRow(s, 'Harbour at dusk.png');
    await waitFor(s, '[data-testid=caption-block] .ecap4', 'the caption');
    assert.equal(await s.execute('return document.querySelector(".edlg4-panel").dataset.variant'), 'analysed');
    assert.equal(await s.execute('return document.querySelector(".edlg4-side .vchip4").dataset.verdict'), 'likelyai');
    assert.deepEqual(
      await s.execute('return [...document.querySelectorAll(".seg4 button")].map((b) => [b.textContent, b.getAttribute("aria-pressed")])'),
      [['Instagram', 'true'], ['YouTube', 'false'], ['Podcast', 'false'], ['Anywhere else', 'false']],
    );
    assert.equal(await textOf(s, '[data-testid=caption-block] .ecap4'), caption('instagramCaption').captionText);
    assert.equal(await textOf(s, '[data-testid=caption-block] .ecount4'), `${caption('instagramCaption').characterCount} characters`);
    await clickText(s, '.edlg4-panel', '.seg4 button', 'Anywhere else');
    assert.equal(await textOf(s, '[data-testid=caption-block] .ecap4'), caption('generic').captionText);
    assert.match(await textOf(s, '.edlg4-body'), /Model.*Kestrin image check/);
    await shots(app, 'entry-analysed');

    // the confirm-or-correct dialog: a correction with a reason, and the identity made on the way
    await clickText(s, '.edlg4-panel', 'button', 'Confirm or correct this assessment');
    await waitFor(s, '.edlg4-top [role=dialog]', 'the confirm-or-correct dialog');
    assert.equal(await s.execute('return document.querySelector(".edlg4-top .vchip4").dataset.verdict'), 'likelyai');
    await clickText(s, '.edlg4-top', '.eopt4', 'This is actually authentic');
    await s.type(await s.find('.edlg4-top textarea'), 'Taken on my own camera');
    assert.equal(await textOf(s, '.edlg4-top .ecount4'), '22/500');
    await shots(app, 'confirm-or-correct');
    await clickText(s, '.edlg4-top', 'button', 'Sign and save');
    words = await completeIdentity(app, 'identity-from-declaration');
    await waitFor(s, '.edlg4-top .ebox4-ok', 'the saved declaration');
    assert.equal(await textOf(s, '.edlg4-top .ebox4-ok'), 'Declaration saved and signed');
    // never stamped, so no re-stamp offer
    assert.equal(await exists(s, '.edlg4-top .ebox4:not(.ebox4-ok)'), false);
    await shots(app, 'confirm-saved');
    await clickText(s, '.edlg4-top', 'button', 'Close');
    await waitGone(s, '.edlg4-top', 'the confirm-or-correct dialog to close');

    // the declaration is signed with the key of the phrase shown
    const [att] = home.call('get_attestations_for_entry', { entryId: entry.id });
    assert.equal(att.kind, 'correctToAuthentic');
    assert.equal(att.reason, 'Taken on my own camera');
    verifyDeclaration(att, words, 'correct_to_authentic', entry.chainHash);

    // the disclosures are made again: an authentic file gets the note and no platform captions
    const afterSet = home.call('generate_disclosures_for_entry', { entryId: entry.id, language: 'en' });
    assert.equal(afterSet.verdict, 'likelyauthentic');
    assert.deepEqual(afterSet.platforms, []);
    assert.ok(afterSet.authenticNote);
    await s.waitFor(() => s.execute('return document.querySelector(".edlg4-body > p.esoft4")?.textContent === arguments[0]', afterSet.authenticNote),
      'the authentic note');
    assert.equal(await exists(s, '.edlg4-panel .seg4'), false);
    assert.equal(await exists(s, '[data-testid=caption-block]'), false);
    assert.equal(await exists(s, '.edlg4-body > div > .pdf4'), true, 'the lone PDF button');
    assert.deepEqual(await s.execute('return [...document.querySelectorAll(".edlg4-side .vchip4")].map((c) => c.dataset.verdict)'),
      ['likelyai', 'likelyauthentic']);
    assert.equal(await textOf(s, '[data-testid=declaration-box] .ereason4-quote'), '"Taken on my own camera"');
    await shots(app, 'entry-declared-authentic');

    // Escape closes the dialog; the row follows the declaration
    await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }] });
    await waitGone(s, '.edlg4-backdrop', 'the entry dialog to close');
    const row = (await rows(s)).find((r) => r.name === 'Harbour at dusk.png');
    assert.deepEqual(row.tags[0], { id: 'rec-tag-declared', cls: 'rtag tag-authentic', text: 'authentic' });
    assert.match(row.meta, / · declaration by the key holder$/);
  });

  test('the PDF button writes a signed report into Downloads and has it opened', async () => {
    const s = app.session;
    const entry = home.call('get_audit_entries', { limit: 10 }).find((e) => e.fileName === 'Harbour at dusk.png');
    await openRow(s, 'Harbour at dusk.png');
    await waitFor(s, '.edlg4-body > div > .pdf4 button', 'the PDF button');
    await s.click(await s.find('.edlg4-body > div > .pdf4 button'));
    await s.waitFor(async () => (await textOf(s, '.edlg4-body > div > .pdf4 button')) === 'Report saved', 'the report');
    const reports = readdirSync(home.downloads);
    assert.equal(reports.length, 1, reports.join());
    assert.match(reports[0], new RegExp(`^kestrin-report-entry-${entry.id}-\\d+\\.pdf$`));
    const report = join(home.downloads, reports[0]);
    const check = JSON.parse(execFileSync(PYTHON, [join(REPO, 'tests/reports/check_report_signature.py'), report], { encoding: 'utf8' }));
    assert.equal(check.valid, true, JSON.stringify(check));
    assert.deepEqual(check.tampered_valid, [false, false, false]);
    assert.equal(check.public_key, home.call('get_public_key'));
    const text = execFileSync('pdftotext', ['-layout', report, '-'], { encoding: 'utf8' });
    assert.match(text, /Harbour at dusk\.png/);
    assert.match(text, new RegExp(entry.sha256.slice(0, 16)));
    await s.waitFor(() => home.opened().some((l) => l === report || l === `file://${encodeURI(report)}`), 'the report to be opened');
    // the button is usable again after 3 seconds
    await s.waitFor(async () => (await textOf(s, '.edlg4-body > div > .pdf4 button')) === 'Generate PDF report', 'the button to reset', 8000);
    await s.click(await s.find('.edlg4-head .eicon4'));
    await waitGone(s, '.edlg4-backdrop', 'the entry dialog to close');
  });

  test('the list with every kind of tag, and the dialog of each kind of entry', async () => {
    const s = app.session;
    // more entries made outside the window: two analysed photos (one declared AI), a stamp of
    // the voice memo, and a saved assessment
    const seeded = [['Market stall.png', [200, 80, 40]], ['Studio portrait.png', [90, 30, 160]]].map(([name, colour]) => {
      const path = join(home.dir, name);
      makePng(path, colour);
      const e = home.call('scan_file', { filePath: path });
      home.call('analyze_image', { entryId: e.id });
      return e;
    });
    home.call('create_attestation', { entryId: seeded[1].id, kind: 'correctToAi', reason: 'Made with an image generator' });
    const memoEntry = home.call('get_audit_entries', { limit: 20 }).find((e) => e.fileName === 'Voice memo.wav');
    const stamped = home.call('stamp_audit_entry', { entryId: memoEntry.id });
    home.call('save_assessment', {
      answersJson: '{"aiTools":["generative"],"audienceLocation":"eu","contentType":["image"],"publishingVolume":"1to10","professionalContext":"hobby","obligationLevel":"limited"}',
      assessmentText: 'The labelling duty likely applies to some of your work.',
    });
    // a file whose analysis fails, dropped on the list
    const broken = join(home.dir, 'Broken scan.png');
    writeFileSync(broken, 'not really a picture');
    await dropOn(app, '.recv4-scroll', [broken]);
    await s.waitFor(async () => (await rows(s)).some((r) => r.name === 'Broken scan.png' && r.tags[0].text === 'Analysis failed ⓘ'),
      'the failed analysis', 30000);
    // leaving the view and coming back reloads the list; the failure is remembered
    await goTo(s, 'hero');
    await goTo(s, 'audit');
    await s.waitFor(async () => (await rows(s)).length === 9, 'the reloaded list');
    const shown = await rows(s);
    const byName = Object.fromEntries(shown.map((r) => [r.name, r]));
    const first = (name) => [byName[name].tags[0].cls, byName[name].tags[0].text];
    assert.deepEqual(first('Broken scan.png'), ['rstat4 rstat4-failed', 'Analysis failed ⓘ']);
    assert.deepEqual(first('Studio portrait.png'), ['rtag tag-ai', 'AI-generated']);
    assert.deepEqual(first('Market stall.png'), ['rtag tag-neutral', 'Check only']);
    assert.deepEqual(first('Harbour at dusk.png'), ['rtag tag-authentic', 'authentic']);
    assert.deepEqual(first('Stamped: Voice memo.wav'), ['rchip4', 'C2PA stamped']);
    assert.deepEqual(first('Declaration: Harbour at dusk.png'), ['rchip4', 'Your declaration']);
    assert.deepEqual(first('Declaration: Studio portrait.png'), ['rchip4', 'Your declaration']);
    const assessment = shown.find((r) => r.tags[0].text === 'Assessment saved');
    assert.ok(assessment, JSON.stringify(shown));
    // stamps, declarations and assessments have no visibility tag and no basis text
    for (const r of [byName['Stamped: Voice memo.wav'], byName['Declaration: Harbour at dusk.png'], assessment]) {
      assert.equal(r.tags.length, 1, r.name);
      assert.ok(!r.meta.includes(' · '), r.meta);
    }
    await s.waitFor(async () => (await rows(s)).filter((r) => r.thumbnail).length === 3, 'three thumbnails');
    // tall enough for every row
    await s.cmd('POST', '/window/rect', { x: 0, y: 0, width: 1280, height: 1000 });
    await s.waitFor(() => s.execute(`const l = document.querySelector('.recv4-scroll');
      return l.scrollHeight <= l.clientHeight`), 'the whole list in view');
    await shots(app, 'records-list');

    // a failed analysis opens as a pending entry
    await openRow(s, 'Broken scan.png');
    assert.equal(await s.execute('return document.querySelector(".edlg4-panel").dataset.variant'), 'pending');
    assert.equal(await textOf(s, '.edlg4-body'), 'Analysis is still in progress. Disclosures will be available once analysis is complete.');
    await shots(app, 'entry-pending');
    await s.click(await s.find('.edlg4-head .eicon4'));

    await openRow(s, 'Stamped: Voice memo.wav');
    assert.equal(await s.execute('return document.querySelector(".edlg4-panel").dataset.variant'), 'stamp');
    assert.equal(await textOf(s, '.edlg4-body .mono4e'), stamped.outputPath.split('/').pop());
    assert.equal(await exists(s, '.edlg4-side .vchip4'), false);
    await shots(app, 'entry-stamp');
    await s.click(await s.find('.edlg4-head .eicon4'));

    await openRow(s, assessment.name);
    assert.equal(await s.execute('return document.querySelector(".edlg4-panel").dataset.variant'), 'assessment');
    await shots(app, 'entry-assessment');
    await clickText(s, '.edlg4-panel', 'button', 'View assessment');
    await s.waitFor(() => s.execute('return document.querySelector("main").dataset.view === "calculator"'), 'the Article 50 Check');
    assert.equal(await exists(s, '.edlg4-backdrop'), false);
  });
});

describe('stamping from the entry dialog', () => {
  let home;
  let app;
  let stopKeyring;
  let photo;
  let tone;
  before(async () => {
    home = new Home().settle();
    installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3', audio: 'audio_const=2,-2' });
    stopKeyring = await startKeyring(home);
    photo = join(home.dir, 'Sunrise.png');
    tone = join(home.dir, 'Tone.wav');
    makePng(photo, [230, 140, 20]);
    makeWav(tone, 3, 16000);
    const e = home.call('scan_file', { filePath: photo });
    home.call('analyze_image', { entryId: e.id });
    app = await App.start(home);
    await goTo(app.session, 'audit');
    await rowOf(app.session, 'Sunrise.png');
  });
  after(async () => {
    await app?.stop();
    stopKeyring?.();
    home?.remove();
  });

  const stampButton = '[data-testid=stamping] .ebtn4-main';

  test('a stamped entry offers a re-stamp after a new declaration, which makes a second stamped copy', async () => {
    const s = app.session;
    const entry = home.call('get_audit_entries', { limit: 5 }).find((e) => e.fileName === 'Sunrise.png');
    await openRow(s, 'Sunrise.png');
    await waitFor(s, stampButton, 'the stamp button');
    await s.click(await s.find(stampButton));
    // no identity yet: it is made first, and the section waits for it
    await s.waitFor(async () => (await textOf(s, '[data-testid=stamping]')) === 'Preparing your identity...', 'the waiting section');
    await completeIdentity(app);
    await waitFor(s, '[data-testid=stamp-result]', 'the stamp result');
    assert.equal(await textOf(s, '[data-testid=stamp-result] .esoft4'), 'The stamped copy was saved as Sunrise.stamped.png in the same directory.');
    await s.execute('document.querySelector("[data-testid=stamp-result]").scrollIntoView({ block: "center" })');
    await shots(app, 'entry-stamp-result');
    const first = readC2pa(join(home.dir, 'Sunrise.stamped.png'));
    assert.equal(first.status, 0, JSON.stringify(first));
    assert.equal(first.state, 'Valid');
    assert.deepEqual(first.failure, ['signingCredential.untrusted']);
    assert.equal(Object.keys(first.store.manifests).length, 1);
    const audit = assertionOf(first, 'eu.kestrin.audit');
    assert.equal(audit.audit_entry_hash, entry.chainHash);
    assert.equal(audit.audit_chain_position, entry.id);
    assert.equal(audit.verdict, 'LikelyAi');
    assert.equal(assertionOf(first, 'eu.kestrin.attestation'), null, 'no declaration yet');

    // a new declaration, and the offer to stamp again
    await clickText(s, '.edlg4-panel', 'button', 'Confirm or correct this assessment');
    await clickText(s, '.edlg4-top', '.eopt4', 'This is actually AI-generated');
    await s.type(await s.find('.edlg4-top textarea'), 'Generated from a text prompt');
    await clickText(s, '.edlg4-top', 'button', 'Sign and save');
    await s.waitFor(() => findByText(s, '.edlg4-top', 'p', 'This file was already stamped. Re-stamp to include your declaration?'), 'the re-stamp offer');
    await shots(app, 'confirm-restamp-offer');
    await clickText(s, '.edlg4-top', 'button', 'Re-stamp');
    await s.waitFor(async () => (await s.execute('return [...document.querySelectorAll(".edlg4-top .ebox4")].map((b) => b.textContent)'))
      .join('|') === 'Declaration saved and signed', 'the re-stamp to finish', 20000);
    await clickText(s, '.edlg4-top', 'button', 'Close');

    const stamps = home.call('get_audit_entries', { limit: 10 }).filter((e) => e.fileType === 'stamp');
    assert.deepEqual(stamps.map((e) => e.fileName), ['Stamped: Sunrise.png', 'Stamped: Sunrise.png']);
    const second = join(home.dir, 'Sunrise.stamped.1.png');
    assert.ok(existsSync(second));
    // stamped again from the same original: one new manifest, which carries the declaration
    const again = readC2pa(second);
    assert.equal(again.status, 0, JSON.stringify(again));
    assert.equal(again.state, 'Valid');
    assert.deepEqual(again.failure, ['signingCredential.untrusted']);
    assert.notEqual(again.active, first.active);
    const declared = assertionOf(again, 'eu.kestrin.attestation');
    assert.equal(declared.attestation_kind, 'correct_to_ai');
    assert.equal(declared.reason, 'Generated from a text prompt');
    assert.equal(declared.human_verdict, 'likelyai');
    const [att] = home.call('get_attestations_for_entry', { entryId: entry.id });
    assert.equal(declared.signature, att.signatureHex);
    assert.equal(declared.signer_public_key, home.call('get_public_key'));
    assert.deepEqual(Object.keys(again.store.manifests), [again.active]);
    await s.click(await s.find('.edlg4-head .eicon4'));
    await waitGone(s, '.edlg4-backdrop', 'the entry dialog to close');

    // the stamped copy recorded in its own right and stamped: both manifests are in the store
    const copy = join(home.dir, 'Sunrise.stamped.png');
    await dropOn(app, '.recv4-scroll', [copy]);
    await s.waitFor(async () => (await rows(s)).some((r) => r.name === 'Sunrise.stamped.png' && r.tags[0].id === 'rec-tag-check-only'),
      'the stamped copy analysed', 30000);
    await openRow(s, 'Sunrise.stamped.png');
    await waitFor(s, stampButton, 'the stamp button');
    await s.click(await s.find(stampButton));
    await waitFor(s, '[data-testid=stamp-result]', 'the stamp result');
    assert.equal(await textOf(s, '[data-testid=stamp-result] .esoft4'),
      'The stamped copy was saved as Sunrise.stamped.stamped.png in the same directory.');
    const twice = readC2pa(join(home.dir, 'Sunrise.stamped.stamped.png'));
    assert.equal(twice.status, 0, JSON.stringify(twice));
    assert.equal(twice.state, 'Valid');
    assert.deepEqual(twice.failure, ['signingCredential.untrusted']);
    assert.deepEqual(Object.keys(twice.store.manifests).sort(), [first.active, twice.active].sort());
    const ingredient = assertionOf(twice, 'c2pa.ingredient.v3');
    assert.equal(ingredient.relationship, 'parentOf');
    assert.equal(ingredient.activeManifest.url, `self#jumbf=/c2pa/${first.active}`);
    assert.deepEqual(ingredient.validationResults.activeManifest.failure, []);
    await s.click(await s.find('.edlg4-head .eicon4'));
    await waitGone(s, '.edlg4-backdrop', 'the entry dialog to close');
  });

  test('a WAV is analysed and stamped from the dialog', async () => {
    const s = app.session;
    await dropOn(app, '.recv4-scroll', [tone]);
    await s.waitFor(async () => (await rows(s)).some((r) => r.name === 'Tone.wav' && r.tags[0].id === 'rec-tag-check-only'),
      'the analysed WAV', 30000);
    await openRow(s, 'Tone.wav');
    await waitFor(s, '[data-testid=caption-block]', 'the captions');
    const details = await s.execute('return [...document.querySelectorAll(".edlg4-body dl dt, .edlg4-body dl dd")].map((e) => e.textContent)');
    assert.deepEqual([details[0], details[1], ...details.slice(4)],
      ['Model', 'deepfake-audio-detection', 'Duration', '3.0s / 3.0s', 'Windows analyzed', '1', 'Sample rate', '16000 Hz']);
    assert.match(details[3], /^\d+\.\ds$/);
    const analysed = home.call('get_audit_entries', { limit: 10 }).find((e) => e.fileName === 'Tone.wav').analysis;
    assert.equal(analysed.metadata.kind, 'audio');
    assert.equal(await textOf(s, '[data-testid=analysis-details] .details4-note'), analysed.note);
    await s.click(await s.find(stampButton));
    await waitFor(s, '[data-testid=stamp-result]', 'the stamp result');
    assert.equal(await textOf(s, '[data-testid=stamp-result] .esoft4'), 'The stamped copy was saved as Tone.stamped.wav in the same directory.');
    const stamped = join(home.dir, 'Tone.stamped.wav');
    const read = readC2pa(stamped);
    assert.equal(read.status, 0, JSON.stringify(read));
    assert.equal(read.state, 'Valid');
    assert.deepEqual(read.failure, ['signingCredential.untrusted']);
    assert.ok(assertionOf(read, 'eu.kestrin.audit'));
    // the sound itself is unchanged
    execFileSync(PYTHON, ['-c', `import sys, wave
a, b = wave.open(sys.argv[1]), wave.open(sys.argv[2])
assert a.getparams() == b.getparams(), (a.getparams(), b.getparams())
assert a.readframes(a.getnframes()) == b.readframes(b.getnframes())`, tone, stamped]);
    await s.execute('document.querySelector("[data-testid=stamp-result]").scrollIntoView({ block: "center" })');
    await shots(app, 'entry-audio-stamped');
  });
});
