// The guided flow's last steps in the real window: three files dropped together (PNG, JPEG,
// WebP) taken one after another through disclose, stamp and ready; the stamped copies read by
// the independent C2PA reader; "Show in folder" reaching a fake file manager on the session bus;
// publishing to a loopback verification service; a stamp entry the log refuses and a source
// gone before stamping.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { scriptClickButton as clickButton, present as has, textOf as text, texts, waitForCss as waitFor } from './lib/dom.mjs';
import { dropOn } from './lib/drag.mjs';
import { analyseAndDeclare } from './lib/flow.mjs';
import { App, Home, installModels, startKeyring } from './lib/harness.mjs';
import { shots as bothLooks } from './lib/looks.mjs';
import { makeImage } from './lib/media.mjs';
import { allowStamps, c2paRead, PYTHON, refuseStamps, sha256File, startFileManager, startGate, uriPath } from './lib/outside.mjs';
import { startServer } from './lib/servers.mjs';

const groupHex = (h) => `${h.slice(0, 4)} ${h.slice(4, 8)} … ${h.slice(-8, -4)} ${h.slice(-4)}`;
// The ready rows as term → value text.
// Waits for the fingerprint row, which comes once the entry's facts are loaded. (Pairs, since
// the driver does not keep an object's key order.)
const readyRows = async (s) =>
  new Map(await s.waitFor(() => s.execute(`const rows = [...document.querySelectorAll('[data-testid=ready-rows] > div')]
    .map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]);
    return rows.some(([term]) => term === 'Fingerprint') ? rows : null;`), 'the ready rows'));

// Both looks for the person's eye: night first, then day, then back; `show` is scrolled into
// view first.
async function shots(app, name, show) {
  if (show) await app.session.execute('document.querySelector(arguments[0])?.scrollIntoView({ block: "end" })', show);
  await bothLooks(app, name, { colorScheme: false });
}

// The newest log entry of a file name.
const entryOf = (home, name) => home.call('get_audit_entries', { limit: 50 }).find((e) => e.fileName === name);

// On the disclose step: the Podcast tab shows the back end's podcast text for the entry.
async function podcastCaption(s, home, entry) {
  assert.ok(await clickButton(s, '.seg4', 'Podcast'));
  await s.waitFor(async () => (await texts(s, '.seg4 .tab-active')).join() === 'Podcast', 'the Podcast tab');
  const set = home.call('generate_disclosures_for_entry', { entryId: entry.id, language: 'en' });
  const podcast = set.platforms.find((p) => p.platform === 'podcastShowNotes');
  assert.ok(podcast.captionText.length > 0, 'the back end has a podcast text');
  assert.equal(await text(s, '.cap4-text'), podcast.captionText);
  assert.equal(await text(s, '.cap4-count'), `${podcast.characterCount} characters`);
  assert.equal(await text(s, '.spoken4 p'), podcast.spoken ?? null);
  return podcast.captionText;
}

// The stamp summary as shown, checked against the entry and the key.
async function checkSummary(s, entry, publicKey, declared) {
  await s.waitFor(async () => !(await texts(s, '[data-testid=stamp-summary] dd')).includes('…'), 'the entry facts');
  const [declaration, fingerprint, time, key] = await texts(s, '[data-testid=stamp-summary] dd');
  assert.equal(declaration, `${declared}, declared by you`);
  assert.equal(fingerprint, `sha256 ${groupHex(entry.sha256)}`);
  assert.match(time, new RegExp(`^\\d{1,2} \\w{3,4} ${new Date(entry.timestamp).getFullYear()},? \\d\\d:\\d\\d$`));
  assert.equal(key, `ed25519 ${groupHex(publicKey)}`);
}

// Stamps, then checks the ready screen and the copy beside the source.
async function stampAndCheckCopy(s, source, before) {
  await s.click(await s.find('.stamp4-acts .btn4.acc'));
  await waitFor(s, '[data-testid=ready-rows]', 'the ready step', 30000);
  const dot = source.lastIndexOf('.');
  const copy = `${source.slice(0, dot)}.stamped${source.slice(dot)}`;
  assert.ok(existsSync(copy), copy);
  assert.equal(sha256File(source), before, 'the source is unchanged');
  const read = c2paRead(copy);
  assert.equal(read.status, 0, JSON.stringify(read));
  assert.equal(read.state, 'Valid', JSON.stringify(read));
  assert.deepEqual(read.failure, ['signingCredential.untrusted']);
  assert.equal(await text(s, '.ready4'), 'Lumeted. Your record is ready.');
  return copy;
}

// The queue button's count text, or null without the button.
const queueCount = (s) => s.execute(`const b = [...document.querySelectorAll('.opt4box-btns .btn4.acc')]
  .find((b) => b.textContent.startsWith('Next file')); return b ? b.querySelector('small').textContent : null;`);

describe('the last steps of the guided flow', () => {
  let home;
  let app;
  let stopKeyring;
  let fileManager;
  let service;
  let gate;
  let serviceLog;
  let folder;
  const files = {};
  const hashes = {};
  let publicKey;

  before(async () => {
    home = new Home().settle();
    installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3' });
    stopKeyring = await startKeyring(home);
    fileManager = await startFileManager(join(home.dir, 'file-manager.log'));
    // the first publication is stored, the second one was held already
    const script = join(home.dir, 'service.json');
    writeFileSync(script, JSON.stringify({
      '/publish': [
        { status: 200 },
        { status: 200, body: '{"id":"rec-again","url":"https://verify.kestrin.eu/r/again","stored":false}' },
      ],
    }));
    serviceLog = join(home.dir, 'service.jsonl');
    service = await startServer('network/verify_service.py', [script, serviceLog]);
    gate = await startGate(service.port);
    home.extraEnv = { KESTRIN_NETWORK_BASE: gate.base + '/' };
    folder = join(home.dir, 'Shots é 1');
    mkdirSync(folder);
    for (const [kind, name] of [['png', 'Beach walk.png'], ['jpg', 'Harbour.jpg'], ['webp', 'Sketch.webp']]) {
      files[kind] = join(folder, name);
      makeImage(files[kind], { png: 120, jpg: 60, webp: 200 }[kind]);
      hashes[kind] = sha256File(files[kind]);
    }
    app = await App.start(home);
    await waitFor(app.session, '.drop4', 'the drop area');
  });
  after(async () => {
    await app?.stop();
    await gate?.stop();
    await service?.stop();
    await fileManager?.stop();
    stopKeyring?.();
    home?.remove();
  });

  test('the PNG of three dropped files is stamped, shown in its folder and published', async () => {
    const s = app.session;
    await dropOn(app, '.drop4', [files.png, files.jpg, files.webp]);
    const words = await analyseAndDeclare(s, 'correctToAi', { firstIdentity: true });
    const [att] = home.call('get_all_attestations');
    publicKey = att.signerPublicKeyHex;
    // the key is the one of the phrase shown
    assert.equal(execFileSync(PYTHON, ['-c', `import sys
from mnemonic import Mnemonic
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
key = Ed25519PrivateKey.from_private_bytes(Mnemonic('english').to_seed(sys.argv[1], '')[:32])
sys.stdout.write(key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex())`, words.join(' ')], { encoding: 'utf8' }), publicKey);

    const entry = entryOf(home, 'Beach walk.png');
    assert.equal(entry.sha256, hashes.png);
    assert.equal(att.linkedEntryId, entry.id);
    // the caption starts on the first tab, then Podcast
    assert.deepEqual(await texts(s, '.seg4 button'), ['Instagram', 'YouTube', 'Podcast', 'Anywhere else']);
    assert.deepEqual(await texts(s, '.seg4 .tab-active'), ['Instagram']);
    const caption = await podcastCaption(s, home, entry);
    await shots(app, 'disclose-podcast');
    await s.click(await s.find('.disclose4 .navr4 .btn4'));

    await waitFor(s, '.stamp4', 'the stamp step');
    await checkSummary(s, entry, publicKey, 'AI-generated');
    await shots(app, 'stamp-summary');
    const copy = await stampAndCheckCopy(s, files.png, hashes.png);

    const rows = await readyRows(s);
    assert.deepEqual([...rows.keys()], ['Stamped file', 'Disclosure caption', 'Fingerprint', 'Record reference']);
    assert.equal(rows.get('Stamped file'), `${basename(copy)}Show in folder`);
    assert.equal(rows.get('Disclosure caption'), `${caption}Copy`);
    assert.equal(rows.get('Fingerprint'), groupHex(hashes.png));
    assert.equal(rows.get('Record reference'), hashes.png.slice(0, 8));
    assert.equal(await queueCount(s), '(2 files remaining)');
    // the stamp entry is logged with the copy's path
    const stampEntry = home.call('get_audit_entries', { limit: 50 }).find((e) => e.fileType === 'stamp');
    assert.equal(stampEntry?.filePath, copy);
    await shots(app, 'ready-stamped');

    // Show in folder: the file manager is asked for the copy's URI
    assert.ok(await clickButton(s, '[data-testid=ready-rows]', 'Show in folder'));
    await s.waitFor(() => fileManager.calls().length > 0, 'the file manager call');
    const calls = fileManager.calls();
    assert.equal(calls.length, 1);
    assert.equal(calls[0].method, 'ShowItems');
    assert.equal(calls[0].uris.length, 1);
    assert.match(calls[0].uris[0], /^file:\/\/\/.*%20/, 'an encoded file URI');
    assert.equal(uriPath(calls[0].uris[0]), copy);

    // publish: consent, the request held on its way so the pending line shows, then the id
    await s.execute('window.__published = []; addEventListener("kn-published", (e) => window.__published.push(e.detail));');
    assert.ok(await clickButton(s, '.opt4box-btns', 'Publish the record'));
    await waitFor(s, '.pub4-consent', 'the consent box');
    assert.deepEqual(await texts(s, '.pub4-points li'),
      ['• Your file is NOT uploaded', '• Your file never leaves your device', '• Anyone with the link can check this record']);
    await shots(app, 'publish-consent', '.opt4box');
    gate.hold();
    await s.click(await s.find('.pub4-consent .btn-primary'));
    await waitFor(s, '.pub4-line[role=status]', 'the pending line');
    assert.equal(await text(s, '.pub4-line[role=status]'), 'Publishing…');
    await s.waitFor(() => gate.waiting() > 0, 'the request at the gate');
    await shots(app, 'publish-pending', '.opt4box');
    gate.release();
    await waitFor(s, '.pub4-id', 'the verification id');

    const [logged] = readFileSync(serviceLog, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.equal(logged.path, '/publish');
    assert.equal(logged.valid, true, logged.problem);
    const record = JSON.parse(logged.body);
    assert.equal(record.content_hash, hashes.png);
    assert.equal(record.signer_public_key, publicKey);
    assert.equal(record.attested, true);
    assert.equal(record.attestation_kind, 'correct_to_ai');
    assert.equal(record.verdict, 'likely_ai');
    assert.equal(await text(s, '.pub4-id'), `rec-${record.id.slice(0, 16)}`);
    assert.deepEqual(await s.execute('return window.__published'), [entry.id]);
    assert.deepEqual(home.call('get_published_entry_ids'), [entry.id]);
    // the signature checked again here over the logged payload
    execFileSync(PYTHON, ['-c', `import sys, json, hashlib
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
rec = json.loads(sys.argv[1]); payload = bytes.fromhex(sys.argv[2])
fields = payload.decode().split('\\x1e')
assert fields[:4] == ['1', rec['id'], rec['content_hash'], rec['verdict']], fields
assert fields[-1] == rec['signer_public_key'], fields
key = Ed25519PublicKey.from_public_bytes(bytes.fromhex(rec['signer_public_key']))
key.verify(bytes.fromhex(rec['signature']), hashlib.sha256(payload).digest())
`, logged.body, logged.payload_hex]);
    await shots(app, 'publish-success', '.opt4box');
  });

  test('the JPEG comes next, stamped, and its publication is already held', async () => {
    const s = app.session;
    assert.ok(await clickButton(s, '.opt4box-btns', 'Next file(2 files remaining)'));
    await s.waitFor(async () => (await text(s, '.file4'))?.includes('Harbour.jpg'), 'the JPEG in the file card');
    await analyseAndDeclare(s, 'confirm');
    const entry = entryOf(home, 'Harbour.jpg');
    assert.equal(entry.sha256, hashes.jpg);
    const caption = await podcastCaption(s, home, entry);
    await s.click(await s.find('.disclose4 .navr4 .btn4'));
    await waitFor(s, '.stamp4', 'the stamp step');
    const classes = { likelyai: 'AI-generated', leansai: 'AI-generated', inconclusive: 'not decided', partialai: 'partly AI' };
    await checkSummary(s, entry, publicKey, classes[entry.analysis.verdict]);
    const copy = await stampAndCheckCopy(s, files.jpg, hashes.jpg);
    const rows = await readyRows(s);
    assert.equal(rows.get('Stamped file'), `${basename(copy)}Show in folder`);
    assert.equal(rows.get('Disclosure caption'), `${caption}Copy`);
    assert.equal(await queueCount(s), '(1 file remaining)');

    assert.ok(await clickButton(s, '.opt4box-btns', 'Publish the record'));
    await s.click(await s.find('.pub4-consent .btn-primary'));
    await waitFor(s, '.pub4-done', 'the already-published line');
    assert.equal(await text(s, '.pub4-done'), 'This record is already published to the verification network.');
    const log = readFileSync(serviceLog, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.equal(log.length, 2);
    assert.equal(log[1].valid, true, log[1].problem);
    assert.equal(JSON.parse(log[1].body).content_hash, hashes.jpg);
    assert.deepEqual(await s.execute('return window.__published'), [entryOf(home, 'Beach walk.png').id, entry.id]);
    await shots(app, 'publish-already', '.opt4box');
  });

  test('the WebP comes last, declared authentic, and cannot carry a stamp', async () => {
    const s = app.session;
    assert.ok(await clickButton(s, '.opt4box-btns', 'Next file(1 file remaining)'));
    await analyseAndDeclare(s, 'correctToAuthentic');
    // no text is proposed for an authentic declaration
    assert.equal(await has(s, '.seg4'), false);
    assert.equal(await has(s, '.cap4'), false);
    assert.match(await text(s, '.nodisc4'), /^No text is proposed for this entry\./);
    await shots(app, 'disclose-authentic');
    await s.click(await s.find('.disclose4 .navr4 .btn4'));
    await waitFor(s, '.stamp4', 'the stamp step');
    await s.click(await s.find('.stamp4-acts .btn4.acc'));
    await waitFor(s, '[data-testid=ready-rows]', 'the ready step', 30000);

    const rows = await readyRows(s);
    assert.deepEqual([...rows.keys()], ['File not stamped', 'Fingerprint', 'Record reference']);
    assert.equal(rows.get('File not stamped'),
      "This file type can't carry a stamp yet. JPG, PNG, MP3, WAV, M4A and MP4 can. The original file is unchanged.");
    assert.equal(await has(s, '[data-testid=ready-rows] .kv4-warm'), true);
    assert.equal(rows.get('Fingerprint'), groupHex(hashes.webp));
    assert.equal(await text(s, '.ready4'), 'Ready. Place the label where your audience will see or hear it.');
    assert.equal(existsSync(join(folder, 'Sketch.stamped.webp')), false);
    assert.equal(sha256File(files.webp), hashes.webp);
    // the last file: no queue button, and no stamp entry for it
    assert.equal(await queueCount(s), null);
    assert.equal(home.call('get_audit_entries', { limit: 50 }).filter((e) => e.fileType === 'stamp').length, 2);
    await shots(app, 'ready-unsupported');

    assert.ok(await clickButton(s, '.opt4box-btns', 'Lumet another file'));
    await waitFor(s, '.drop4', 'the drop area again');
  });

  test('a stamp entry that cannot be stored shows the failure panel, and Retry lets the stamp be made', async () => {
    const s = app.session;
    const source = join(folder, 'Failing.png');
    makeImage(source, 30);
    await dropOn(app, '.drop4', [source]);
    await analyseAndDeclare(s, 'correctToAi');
    await s.click(await s.find('.disclose4 .navr4 .btn4'));
    await waitFor(s, '.stamp4', 'the stamp step');
    // the log refuses stamp entries for a while
    refuseStamps(home);
    await s.click(await s.find('.stamp4-acts .btn4.acc'));
    await waitFor(s, '.stamp4-err', 'the failure panel');
    assert.match(await text(s, '.stamp4-err .dang4'),
      /^Stamping failed\. Your records on this device reported a problem\. \(.*stamp entries refused.*\)$/);
    assert.deepEqual(await texts(s, '.stamp4-err button'), ['Retry', 'Skip stamping']);
    // a copy whose log entry could not be stored is not left behind
    assert.equal(existsSync(join(folder, 'Failing.stamped.png')), false);
    await shots(app, 'stamp-failed');

    allowStamps(home);
    assert.ok(await clickButton(s, '.stamp4-err', 'Retry'));
    await waitFor(s, '.stamp4-acts .btn4.acc', 'the stamp button again');
    await s.click(await s.find('.stamp4-acts .btn4.acc'));
    await waitFor(s, '[data-testid=ready-rows]', 'the ready step', 30000);
    const rows = await readyRows(s);
    assert.equal(rows.get('Stamped file'), 'Failing.stamped.pngShow in folder');
    const read = c2paRead(join(folder, 'Failing.stamped.png'));
    assert.equal(read.state, 'Valid', JSON.stringify(read));
    assert.deepEqual(read.failure, ['signingCredential.untrusted']);
    assert.ok(await clickButton(s, '.opt4box-btns', 'Lumet another file'));
    await waitFor(s, '.drop4', 'the drop area again');
  });

  test('a source gone before stamping is reported on the ready screen, and a refused publication in the block', async () => {
    const s = app.session;
    const source = join(folder, 'Gone.jpg');
    makeImage(source, 90);
    await dropOn(app, '.drop4', [source]);
    await analyseAndDeclare(s, 'correctToAi');
    await s.click(await s.find('.disclose4 .navr4 .btn4'));
    await waitFor(s, '.stamp4', 'the stamp step');
    execFileSync('rm', [source]);
    await s.click(await s.find('.stamp4-acts .btn4.acc'));
    await waitFor(s, '[data-testid=ready-rows]', 'the ready step', 30000);
    const rows = await readyRows(s);
    assert.equal(rows.get('File not stamped'), 'Stamping failed.');
    assert.equal(await has(s, '[data-testid=ready-rows] .kv4-warm'), true);
    assert.equal(existsSync(join(folder, 'Gone.stamped.jpg')), false);
    await shots(app, 'ready-stamp-failed');

    // the service refuses the record as badly signed
    writeFileSync(join(home.dir, 'service.json'), JSON.stringify({ '/publish': [{ status: 422 }] }));
    assert.ok(await clickButton(s, '.opt4box-btns', 'Publish the record'));
    await s.click(await s.find('.pub4-consent .btn-primary'));
    await waitFor(s, '.pub4-error', 'the publish error');
    assert.equal(await text(s, '.pub4-error [role=alert]'),
      'The network rejected this record. Ensure the file has been analysed before publishing.');
    await shots(app, 'publish-rejected', '.opt4box');
    assert.ok(await clickButton(s, '.pub4-error', '← Not now'));
    await s.waitFor(() => clickButton(s, '.opt4box-btns', 'Publish the record'), 'the publish button again');
    await waitFor(s, '.pub4-consent', 'the consent box again');
  });
});
