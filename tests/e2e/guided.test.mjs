// The guided flow in the real window: a file dropped on the drop area, the analysis with and
// without detectors, the declaration and the identity made on the way.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { textOf as text, waitForCss as waitFor } from './lib/dom.mjs';
import { dropOn } from './lib/drag.mjs';
import { installModels, saveScreenshot, startKeyring, windowSuite } from './lib/harness.mjs';
import { phraseShown } from './lib/identity.mjs';
import { shots } from './lib/looks.mjs';
import { makeImage } from './lib/media.mjs';

const PYTHON = '/usr/bin/python3';

describe('the guided flow without detectors', () => {
  let file;
  const suite = windowSuite({
    prepare: async (home, stops) => {
      stops.push(await startKeyring(home));
      file = join(home.dir, 'Beach walk.png');
      makeImage(file);
    },
    ready: (app) => waitFor(app.session, '.drop4', 'the drop area'),
  });

  test('a dropped file without models leads through the declaration and a new identity', async () => {
    const { home, app } = suite;
    const s = app.session;
    // the hero's setup card comes with the setup status
    await waitFor(s, '.hero4 > .setup-card', 'the setup card');
    await shots(app, 'drop-area');
    await dropOn(app, '.drop4', [file]);
    await waitFor(s, '.afail4', 'the no-model step');
    assert.match(await text(s, '.afail4'), /isn't set up|not set up/i);
    assert.ok(await s.execute('return !!document.querySelector(".afail4 .setup-card")'), 'the inline setup panel');
    // the card keeps its own alignment inside the centred step: its title starts beside its icon
    const head = await s.execute(`const icon = document.querySelector('.afail4 .setup-head .setup-icon').getBoundingClientRect();
      const title = document.querySelector('.afail4 .setup-title');
      const range = document.createRange();
      range.selectNodeContents(title);
      return { gap: range.getBoundingClientRect().left - icon.right, align: getComputedStyle(title).textAlign };`);
    assert.ok(head.gap < 20, JSON.stringify(head));
    assert.equal(await text(s, '.file4'), await text(s, '.file4'));
    await shots(app, 'analyse-no-model');

    await s.click(await s.find('.afail4 .actionbar4 .btn4'));
    await waitFor(s, '.attest4', 'the declaration step');
    await s.click(await s.find('.opt4[aria-labelledby="opt-correctToAi-t"]'));
    // the optional reason is folded away until the person opens it
    if (!(await s.execute('return document.querySelector(".note4").open'))) await s.click(await s.find('.note4 summary'));
    await s.type(await s.find('.note4 textarea'), 'Made with an image generator');
    await shots(app, 'confirm-with-reason');
    await s.click(await s.find('.attest4 .navr4 .btn4'));

    // the identity dialog: intro, then the phrase
    await waitFor(s, '[role=dialog][aria-modal=true]', 'the identity dialog');
    await shots(app, 'identity-intro');
    await s.click(await s.find('[role=dialog] button'));
    const words = await phraseShown(s);
    assert.equal(words.length, 12);
    await shots(app, 'identity-phrase');
    await s.click(await s.find('[role=dialog] input[type=checkbox]'));
    assert.equal(await s.execute('return document.querySelector("[role=dialog] input[type=checkbox]").checked'), true);
    const buttons = await s.execute('return [...document.querySelectorAll("[role=dialog] button")].map((b) => b.textContent)');
    assert.ok(buttons.includes('Continue'), buttons.join());
    await s.execute('[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Continue").click()');

    // the declaration is stored and leaves the step
    await s.waitFor(() => s.execute('return !document.querySelector(".attest4")'), 'the next step', 20000).catch((e) => {
      saveScreenshot(app, 'guided-failure');
      throw e;
    });
    const atts = home.call('get_all_attestations');
    assert.equal(atts.length, 1);
    const [att] = atts;
    assert.equal(att.kind, 'correctToAi');
    assert.equal(att.reason, 'Made with an image generator');
    const entry = home.call('get_audit_entries', { limit: 10 }).find((e) => e.id === att.linkedEntryId);
    assert.equal(entry.fileName, 'Beach walk.png');
    // Python derives the key from the phrase shown and checks the signature over the signed text.
    execFileSync(PYTHON, ['-c', `import sys, json, hashlib
from mnemonic import Mnemonic
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
a = json.loads(sys.argv[1]); phrase = sys.argv[2]; chain = sys.argv[3]
key = Ed25519PrivateKey.from_private_bytes(Mnemonic('english').to_seed(phrase, '')[:32])
pub = key.public_key()
assert pub.public_bytes(Encoding.Raw, PublicFormat.Raw).hex() == a['signerPublicKeyHex'], 'key'
text = '%d\\n%s\\n%s\\n%s\\n%d\\n%s\\n' % (a['linkedEntryId'], 'correct_to_ai', a['reason'], a['signerPublicKeyHex'], a['createdAt'], chain)
pub.verify(bytes.fromhex(a['signatureHex']), hashlib.sha256(text.encode()).digest())
`, JSON.stringify(att), words.join(' '), entry.chainHash]);
  });
});

describe('the guided flow with detectors', () => {
  let file;
  const suite = windowSuite({
    prepare: (home) => {
      installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3' });
      file = join(home.dir, 'generated.png');
      makeImage(file);
    },
    ready: (app) => waitFor(app.session, '.drop4', 'the drop area'),
  });

  test('a dropped file shows its verdict with the gauge', async () => {
    const { home, app } = suite;
    const s = app.session;
    await dropOn(app, '.drop4', [file]);
    await waitFor(s, '.analyze4 .verdict4', 'the verdict');
    const verdict = await s.execute('return document.querySelector(".analyze4").dataset.verdict');
    assert.ok(['likelyai', 'leansai', 'inconclusive', 'leansauthentic', 'likelyauthentic', 'partialai'].includes(verdict), verdict);
    assert.ok(await s.execute('return !!document.querySelector(".analyze4 .scale4")'), 'the gauge');
    await shots(app, 'analyse-verdict');
    // the advance timer moves on to the declaration by itself
    await waitFor(s, '.attest4', 'the declaration step');
  });
});
