// Helpers of the window tests for the check, the settings page and its dialogs: finding and
// pressing controls by their text, setting form fields the way typing does, both looks for
// screenshots, and a loopback server for the update manifest.

import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';

import { byText, waitForCss as waitFor } from './dom.mjs';
import * as looks from './looks.mjs';

export const PYTHON = '/usr/bin/python3';

export { byText, present, pressText as press, textOf as text, texts, waitForCss as waitFor, waitGone } from './dom.mjs';

export async function pressWhenThere(s, css, label, what, ms = 20000) {
  const el = await s.waitFor(() => byText(s, css, label), what ?? `"${label}"`, ms);
  await s.click(el);
}

// Sets an input's or a select's value the way the person's edit does (the native setter, then
// the event the page listens to): date fields have no typing in this webview.
export function setField(s, css, value) {
  return s.execute(
    `const el = document.querySelector(arguments[0]);
     const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, arguments[1]);
     el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
     return el.value;`,
    css,
    value,
  );
}

// Both looks for screenshots, as these screens want them.
export const setLook = (s, name) => looks.setLook(s, name);
export const shots = (app, name) => looks.shots(app, name, { settle: 300 });

// The settings page, opened from the rail.
export async function openSettings(s) {
  await s.click(await s.find('.side-rail [data-tour="settings"]'));
  await waitFor(s, '.settings-page .set4-stack', 'the settings page');
}

// Opens the settings row titled `title` (a no-op when it is open already).
export async function openRow(s, title) {
  const summary = await byText(s, '.settings-page .set4-summary > span:first-child', title);
  const open = await s.execute(
    `return [...document.querySelectorAll('.settings-page .set4-summary')]
       .find((e) => e.firstElementChild.textContent === arguments[0]).getAttribute('aria-expanded') === 'true'`,
    title,
  );
  if (!open) await s.click(summary);
}

// The body element of the settings row titled `title`, as a CSS selector usable by querySelector.
export async function rowBody(s, title) {
  const id = await s.execute(
    `const b = [...document.querySelectorAll('.settings-page .set4-summary')].find((e) => e.firstElementChild.textContent === arguments[0]);
     return b?.getAttribute('aria-controls') ?? null;`,
    title,
  );
  if (!id) throw new Error(`no settings row "${title}"`);
  return `[id="${id}"]`;
}

export const utcDay = (ms) => new Date(ms).toISOString().slice(0, 10);

// The Ed25519 public key (hex) of a recovery phrase: the first 32 bytes of its BIP-39 seed.
export function publicKeyOfPhrase(phrase) {
  return execFileSync(PYTHON, ['-c', `import sys
from mnemonic import Mnemonic
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
assert Mnemonic('english').check(sys.argv[1]), 'not a valid phrase'
key = Ed25519PrivateKey.from_private_bytes(Mnemonic('english').to_seed(sys.argv[1], '')[:32])
print(key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex())`, phrase], { encoding: 'utf8' }).trim();
}

// A loopback server answering GET /latest.json with `manifest` (an object, or text sent as it
// is); every request lands in `requests` with its time. `set(m)` changes the answer.
export function serveManifest(manifest) {
  const requests = [];
  let body = manifest;
  const server = createServer((req, res) => {
    requests.push({ method: req.method, url: req.url, at: Date.now(), headers: req.headers });
    if (req.method === 'GET' && req.url === '/latest.json') {
      const data = typeof body === 'string' ? body : JSON.stringify(body);
      res.writeHead(200, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(data) });
      res.end(data);
    } else {
      res.writeHead(404, { 'content-length': 0 });
      res.end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        base: `http://127.0.0.1:${port}`,
        requests,
        set: (m) => {
          body = m;
        },
        stop: () =>
          new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections();
          }),
      });
    });
  });
}
