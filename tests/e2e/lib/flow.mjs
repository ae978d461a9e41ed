// The guided flow in the real window: a large image's analysis in both looks, holding the
// verdict's advance for screenshots, and taking a file from its verdict through the declaration
// (and the first identity) to the disclose step.

import { waitForCss } from './dom.mjs';
import { dropOn } from './drag.mjs';
import { phraseShown } from './identity.mjs';
import { setLook } from './looks.mjs';

// The verdict moves on by itself after a moment: from now on that timer is held until
// releaseAdvance().
export function holdAdvance(s) {
  return s.execute(`
    const run = window.setTimeout;
    window.__heldAdvance = [];
    window.setTimeout = (fn, ms, ...rest) => {
      if (ms !== 1200 || !window.__heldAdvance) return run(fn, ms, ...rest);
      window.__heldAdvance.push(fn);
      return run(() => {}, 0);
    };
    window.__releaseAdvance = () => {
      const held = window.__heldAdvance;
      window.__heldAdvance = null;
      window.setTimeout = run;
      for (const fn of held) fn();
    };`);
}

export const advanceHeld = (s) => s.waitFor(() => s.execute('return window.__heldAdvance.length > 0'), 'the advance timer');

export const releaseAdvance = (s) => s.execute('window.__releaseAdvance()');

// Confirms the identity dialog's phrase as written down and continues; the dialog's one primary
// button is Continue.
export async function continueFromPhrase(s) {
  await s.click(await s.find('[role=dialog] input[type=checkbox]'));
  const pressed = await s.execute(`const b = document.querySelector('[role=dialog][aria-modal=true] button.btn-primary');
    if (!b || b.disabled) return false; b.click(); return true;`);
  if (!pressed) throw new Error('no Continue button in the identity dialog');
}

// From the verdict: the declaration of `kind` ('confirm', 'correctToAi', ...), with the identity
// made on the way when `firstIdentity`; resolves on the disclose step to the phrase shown (or null).
export async function analyseAndDeclare(s, kind, { firstIdentity = false } = {}) {
  // the verdict, or the declaration it has already moved on to
  await waitForCss(s, '.analyze4 .verdict4, .attest4', 'the verdict');
  await waitForCss(s, '.attest4', 'the declaration step');
  await s.click(await s.find(`.opt4[aria-labelledby="opt-${kind}-t"]`));
  await s.click(await s.find('.attest4 .navr4 .btn4'));
  let words = null;
  if (firstIdentity) {
    await waitForCss(s, '[role=dialog][aria-modal=true]', 'the identity dialog');
    await s.click(await s.find('[role=dialog] button'));
    words = await phraseShown(s);
    await continueFromPhrase(s);
  }
  await waitForCss(s, '.disclose4', 'the disclose step');
  return words;
}

// Drops `file` on the drop area once per look and calls `during(look)` while that analysis runs
// (a large image takes seconds), then goes back to the drop area; the look ends as night.
export async function duringAnalysis(app, file, during) {
  const s = app.session;
  for (const look of ['night', 'day']) {
    await setLook(s, look, { colorScheme: false });
    await dropOn(app, '.drop4', [file]);
    await waitForCss(s, '.scan4', 'the analysing step');
    await during(look);
    await waitForCss(s, '.analyze4 .verdict4', 'the verdict', 30000);
    await s.click(await s.find('.back4'));
    await waitForCss(s, '.drop4', 'the drop area again');
  }
  await setLook(s, 'night', { colorScheme: false });
}
