// Helpers for the Records view and the entry dialog in the real window: its rows, the looks for
// screenshots, the independent C2PA reader and the declaration's signature check (media files
// are in media.mjs, the identity dialog in identity.mjs, finding by text in dom.mjs).

import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

import { byTextIn as findByText, waitForCss as waitFor } from './dom.mjs';
import * as looks from './looks.mjs';

export const PYTHON = '/usr/bin/python3';
const TESTS = fileURLToPath(new URL('../..', import.meta.url));

// The independent reader's verdict on a stamped file: { status, state, failure, active, store, crjson }.
export function readC2pa(file) {
  let out;
  let status = 0;
  try {
    out = execFileSync('node', ['stamping/c2pa_read.mjs', file, '--full'], { cwd: TESTS, encoding: 'utf8' });
  } catch (e) {
    status = e.status;
    out = e.stdout;
  }
  return { status, ...JSON.parse(out) };
}

// The active manifest of a reader's answer and one of its assertions by label.
export function activeManifest(read) {
  return (read.crjson?.manifests ?? []).find((m) => m.label === read.active) ?? null;
}

export function assertionOf(read, label) {
  const a = activeManifest(read)?.assertions;
  if (!a) return null;
  if (!Array.isArray(a)) return a[label] ?? null;
  const item = a.find((x) => x.label === label);
  return item ? (item.data ?? item) : null;
}

export { byTextIn as findByText, clickText, present as exists, textOf, waitForCss as waitFor, waitGone } from './dom.mjs';

// The row of the Records list whose shown name is `name`.
export async function rowOf(s, name) {
  return s.waitFor(() => findByText(s, '.recs4', '.rec4 .rec4-name', name), `the row "${name}"`);
}

export async function openRow(s, name) {
  await s.click(await rowOf(s, name));
  await waitFor(s, '.edlg4-backdrop .edlg4-panel', 'the entry dialog');
}

// What the rows show: name, meta line, the tags' test ids and texts, and whether a thumbnail is drawn.
export function rows(s) {
  return s.execute(`return [...document.querySelectorAll('.recs4 .rec4')].map((r) => ({
    name: r.querySelector('.rec4-name').textContent,
    meta: r.querySelector('.rec4-meta').textContent,
    tags: [...r.querySelector('.rec4-tags').children].map((t) => ({ id: t.dataset.testid ?? null, cls: t.className, text: t.textContent })),
    thumbnail: r.querySelector('.rec4-thumb img')?.getAttribute('src')?.slice(0, 22) ?? null,
  }))`);
}

export async function goTo(s, tour) {
  await s.click(await s.find(`.side-rail [data-tour="${tour}"]`));
}

// Both looks for screenshots, switched as the settings do.
export const look = (s, name) => looks.setLook(s, name);
export const shots = (app, name) => looks.shots(app, name, { settle: 300 });

// Checks a declaration's Ed25519 signature with the key derived from the recovery phrase shown.
export function verifyDeclaration(attestation, words, kindDbName, chainHash) {
  execFileSync(PYTHON, ['-c', `import sys, json, hashlib
from mnemonic import Mnemonic
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
a = json.loads(sys.argv[1]); phrase = sys.argv[2]; kind = sys.argv[3]; chain = sys.argv[4]
key = Ed25519PrivateKey.from_private_bytes(Mnemonic('english').to_seed(phrase, '')[:32])
pub = key.public_key()
assert pub.public_bytes(Encoding.Raw, PublicFormat.Raw).hex() == a['signerPublicKeyHex'], 'key'
text = '%d\\n%s\\n%s\\n%s\\n%d\\n%s\\n' % (a['linkedEntryId'], kind, a['reason'] or '', a['signerPublicKeyHex'], a['createdAt'], chain)
pub.verify(bytes.fromhex(a['signatureHex']), hashlib.sha256(text.encode()).digest())
`, JSON.stringify(attestation), words.join(' '), kindDbName, chainHash]);
}
