// The identity dialog in the real window: its recovery phrase, and the walk through it.

import { clickText } from './dom.mjs';
import { shots } from './looks.mjs';

// The phrase's list items as `li`: under the CSS selector `dialog`, or in the element that
// `dialog`, a script body, returns.
const items = (dialog) =>
  dialog.startsWith('return ')
    ? `const d = (() => { ${dialog} })(); const li = d ? [...d.querySelectorAll('ol li')] : [];`
    : `const li = [...document.querySelectorAll(arguments[0] + ' ol li')];`;

// Waits for the twelve words of the recovery phrase and returns them.
export async function phraseShown(s, dialog = '[role=dialog]', ms = 20000) {
  await s.waitFor(() => s.execute(`${items(dialog)} return li.length === 12;`, dialog), 'the recovery phrase', ms);
  return s.execute(`${items(dialog)} return li.map((e) => e.lastElementChild.textContent);`, dialog);
}

const IDENTITY_DIALOG = `return [...document.querySelectorAll('[role=dialog]')].find(
  (d) => d.querySelector('h2')?.textContent === 'Create your cryptographic identity') ?? null;`;

// Goes through the identity dialog that has just opened and returns the twelve words shown.
export async function completeIdentity(app, shotName) {
  const s = app.session;
  await s.waitFor(() => s.execute(IDENTITY_DIALOG), 'the identity dialog');
  const scope = '[role=dialog][aria-modal=true]';
  await clickText(s, scope, 'button', 'Generate identity');
  const words = await phraseShown(s, IDENTITY_DIALOG, 10000);
  if (shotName) await shots(app, shotName, { settle: 300 });
  const box = await s.execute(`return (() => { ${IDENTITY_DIALOG} })().querySelector('input[type=checkbox]')`);
  await s.click(Object.values(box)[0]);
  await clickText(s, scope, 'button', 'Continue');
  await s.waitFor(async () => !(await s.execute(IDENTITY_DIALOG)), 'the identity dialog to close');
  return words;
}

