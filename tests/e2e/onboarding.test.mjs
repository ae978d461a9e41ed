// Onboarding in the real window: the welcome on a first start, the tour's spotlight on each rail
// entry, replay and reset from the settings, and a skipped welcome staying away after a restart.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { App, Home } from './lib/harness.mjs';
import { clickByText, ESCAPE, pixelsAt, pressKey, present, resize, setLook, shots, textOf, waitForCss, waitGone } from './lib/screens.mjs';
import { sleep } from './lib/webdriver.mjs';

const KEYS = ['onboarding.welcome_seen', 'onboarding.tour_completed', 'hint.audit_log_seen', 'hint.calculator_seen', 'hint.first_analysis_seen'];

const STEPS = [
  { target: null, title: 'What Kestrin LUMET does' },
  { target: 'hero', title: 'Start here' },
  { target: 'audit', title: 'Your record' },
  { target: 'calculator', title: 'Not sure what applies to you?' },
  { target: 'settings', title: 'Settings, identity, and help' },
  { target: null, title: "You're ready." },
];

const WELCOME = '#welcome-body';
const MASK = '#tour-spotlight-mask';

async function setting(s, key) {
  const r = await s.invoke('get_app_setting', { key });
  assert.equal(r.ok, true, JSON.stringify(r));
  return r.value;
}

const settings = async (s) => Object.fromEntries(await Promise.all(KEYS.map(async (k) => [k, await setting(s, k)])));

// The tour layer as drawn, with the rectangle of the rail entry it should point at.
const tourState = (s, target) =>
  s.execute(
    `const mask = document.getElementById('tour-spotlight-mask');
     if (!mask) return null;
     const svg = mask.closest('svg');
     const layer = svg.parentElement;
     const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom }; };
     const hole = mask.querySelector('rect[fill="black"]');
     const outline = [...layer.children].find((e) => e.tagName === 'DIV' && e.getAttribute('role') !== 'dialog');
     const pop = layer.querySelector('[role=dialog]');
     const buttons = [...pop.querySelectorAll('button')];
     const back = buttons.find((b) => b.textContent.trim() === 'Back');
     const el = arguments[0] && [...document.querySelectorAll('[data-tour]')].find((e) => e.dataset.tour === arguments[0]);
     const t = el ? box(el) : null;
     const probe = t ? [t.left + t.width / 2, t.top + t.height / 2] : [innerWidth / 2, 10];
     return {
       viewport: { width: innerWidth, height: innerHeight },
       target: t,
       hole: hole && ['x', 'y', 'width', 'height'].map((a) => Number(hole.getAttribute(a))),
       holeRadius: hole && hole.getAttribute('rx'),
       dimMasked: svg.querySelector(':scope > rect').getAttribute('mask'),
       dimFill: svg.querySelector(':scope > rect').getAttribute('fill'),
       outline: outline ? box(outline) : null,
       popover: box(pop),
       animating: pop.getAnimations({ subtree: true }).length > 0,
       label: pop.getAttribute('aria-label'),
       counter: pop.querySelector('span').textContent,
       back: { disabled: back.disabled, opacity: getComputedStyle(back).opacity },
       primary: pop.querySelector('.btn-primary').textContent.trim(),
       blocked: layer.contains(document.elementFromPoint(probe[0], probe[1])),
     };`,
    target,
  );

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);

// Checks step `n` (1-based) against the page: the spotlight hole is the target's box grown by 8 px,
// the outline sits on it, and the popover is placed under it (or centred without a target).
async function checkStep(s, n) {
  const step = STEPS[n - 1];
  const first = await s.waitFor(async () => {
    const v = await tourState(s, step.target);
    return v?.label === step.title && v;
  }, `tour step ${n}`);
  const st = await s.waitFor(async () => {
    const v = await tourState(s, step.target);
    return !v.animating && v;
  }, `the entrance of step ${n} to end`);
  // the entrance only slides the popover up into its place
  near(first.popover.left, st.popover.left, 0.5, `step ${n}: the popover's left edge during its entrance`);
  near(first.popover.top, st.popover.top, 8.5, `step ${n}: the popover's top edge during its entrance`);
  assert.equal(st.counter, `${n} of 6`);
  assert.deepEqual(st.back, n === 1 ? { disabled: true, opacity: '0' } : { disabled: false, opacity: '1' }, `Back on step ${n}`);
  assert.equal(st.primary, n === 6 ? 'Get started' : 'Next');
  assert.equal(st.dimFill, 'rgba(13, 20, 24, 0.82)');
  assert.ok(st.blocked, `step ${n}: the layer takes the pointer`);
  near(st.popover.width, 328, 0.5, 'popover width');
  const { width: W, height: H } = st.viewport;
  if (!step.target) {
    assert.equal(st.hole, null, `step ${n} has no spotlight`);
    assert.equal(st.outline, null);
    assert.equal(st.dimMasked, null, 'the whole window is dimmed');
    near(st.popover.left + st.popover.width / 2, W / 2, 1, 'centred horizontally');
    near(st.popover.top + st.popover.height / 2, H / 2, 1, 'centred vertically');
    return st;
  }
  const t = st.target;
  assert.ok(t && t.width > 0, `the ${step.target} entry is drawn`);
  const grown = [t.left - 8, t.top - 8, t.width + 16, t.height + 16];
  grown.forEach((v, i) => near(st.hole[i], v, 0.01, `step ${n} hole[${i}]`));
  assert.equal(st.holeRadius, '6');
  assert.equal(st.dimMasked, 'url(#tour-spotlight-mask)');
  [st.outline.left, st.outline.top, st.outline.width, st.outline.height].forEach((v, i) => near(v, grown[i], 0.5, `step ${n} outline[${i}]`));
  const left = Math.max(16, Math.min(Math.round(t.left + t.width / 2 - 164), W - 328 - 16));
  near(st.popover.left, left, 0.5, `step ${n} popover left`);
  const below = Math.round(t.bottom + 22);
  if (below + 180 < H) near(st.popover.top, below, 0.5, `step ${n} popover below the entry`);
  else near(st.popover.bottom, Math.round(t.top - 22), 0.5, `step ${n} popover above the entry`);
  return st;
}

async function clickPrimary(s) {
  const el = await s.execute(
    `return document.getElementById('tour-spotlight-mask').closest('svg').parentElement.querySelector('[role=dialog] .btn-primary')`,
  );
  await s.click(Object.values(el)[0]);
}

async function clickTourButton(s, text) {
  await clickByText(s, '[role=dialog] button', text);
}

async function openSettings(s) {
  await s.click(await s.find('.side-rail [data-tour="settings"]'));
  await waitForCss(s, '.settings-page #settings-title', 'the settings page');
}

const lum = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

describe('onboarding', () => {
  let home;
  before(() => {
    home = new Home();
  });
  after(() => home?.remove());

  test('a first start: the welcome, the tour at 1100 and 1000 px, replay, reset, then skip', async () => {
    const app = await App.start(home);
    const s = app.session;
    try {
      await resize(s, 1100, 720);
      await waitForCss(s, WELCOME, 'the welcome');
      assert.equal(
        await textOf(s, WELCOME),
        'Kestrin LUMET helps you prepare AI disclosures under Article 50 of the EU AI Act: check your content, declare how it was made, and keep a signed record of what you declared.',
      );
      assert.equal(await s.execute('return document.querySelector("[aria-labelledby=welcome-body]").getAttribute("aria-modal")'), 'true');
      assert.equal(await present(s, MASK), false);
      assert.deepEqual(await settings(s), Object.fromEntries(KEYS.map((k) => [k, null])));
      // the welcome covers the window and has no close key
      assert.equal(
        await s.execute(`const r = document.querySelector('[data-tour=hero]').getBoundingClientRect();
          return !!document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('.fixed')?.querySelector('#welcome-body');`),
        true,
      );
      await pressKey(s, ESCAPE);
      await sleep(200);
      assert.ok(await present(s, WELCOME), 'Escape leaves the welcome open');
      await shots(app, 'welcome');

      await clickByText(s, '[role=dialog] button', 'Take a quick tour');
      await waitForCss(s, MASK, 'the tour');
      assert.equal(await present(s, WELCOME), false);
      assert.equal(await setting(s, 'onboarding.welcome_seen'), 'true');
      assert.equal(await setting(s, 'onboarding.tour_completed'), null);

      // 1100 px: every step by Next, ending with Get started
      for (let n = 1; n <= 6; n++) {
        await checkStep(s, n);
        if ([1, 2, 5].includes(n)) await shots(app, `tour-1100-step${n}`);
        await clickPrimary(s);
      }
      await waitGone(s, MASK, 'the end of the tour');
      assert.equal(await setting(s, 'onboarding.tour_completed'), 'true');

      // the undimmed window, for the pixel checks below
      await resize(s, 1000, 720);
      await setLook(s, 'day');
      const hero = await s.execute('const r = document.querySelector("[data-tour=hero]").getBoundingClientRect(); return [r.left + 4, r.top + 4];');
      const corner = [990, 710];
      const plain = pixelsAt(app, [hero, corner]);
      assert.deepEqual(plain.size, [1000, 720], 'the captured window is the page');
      await setLook(s, 'night');

      // 1000 px, replayed from the settings: the welcome stays away
      await openSettings(s);
      await clickByText(s, '.settings-page button', 'Replay tour');
      await waitGone(s, '.settings-page', 'the settings page to close');
      await checkStep(s, 1);
      assert.equal(await present(s, WELCOME), false);
      await shots(app, 'tour-1000-step1');
      await setLook(s, 'day');
      const dimmedAll = pixelsAt(app, [hero, corner]).px;
      await setLook(s, 'night');
      await clickPrimary(s);

      const step2 = await checkStep(s, 2);
      await shots(app, 'tour-1000-step2');
      await setLook(s, 'day');
      const spotlit = pixelsAt(app, [hero, corner]).px;
      await setLook(s, 'night');
      // inside the hole the window shows as it is; elsewhere, and everywhere on step 1, it is dimmed
      for (const [px, ref, dim, what] of [
        [spotlit[0], plain.px[0], false, 'the spotlit entry'],
        [spotlit[1], plain.px[1], true, 'the window beside the spotlight'],
        [dimmedAll[0], plain.px[0], true, 'the entry on the centred step'],
        [dimmedAll[1], plain.px[1], true, 'the window on the centred step'],
      ]) {
        if (dim) assert.ok(lum(px) < lum(ref) - 80, `${what} is dimmed: ${px} against ${ref}`);
        else assert.ok(px.every((c, i) => Math.abs(c - ref[i]) <= 8), `${what} is not dimmed: ${px} against ${ref}`);
      }

      // a resize measures again: above 1100 px the rail is wide and so is the spotlight
      await resize(s, 1280, 720);
      const wide = await checkStep(s, 2);
      assert.ok(wide.target.width > step2.target.width + 100, `${wide.target.width} against ${step2.target.width}`);
      await resize(s, 1000, 720);
      await checkStep(s, 2);

      // Back goes one step back; Escape ends the tour on any step
      await clickPrimary(s);
      await checkStep(s, 3);
      await clickTourButton(s, 'Back');
      await checkStep(s, 2);
      for (const n of [3, 4, 5]) {
        await clickPrimary(s);
        await checkStep(s, n);
      }
      await shots(app, 'tour-1000-step5');
      await clickPrimary(s);
      await checkStep(s, 6);
      await pressKey(s, ESCAPE);
      await waitGone(s, MASK, 'Escape to end the tour');
      assert.equal(await present(s, WELCOME), false);

      // reset, after its confirmation: every key emptied, the welcome back once the page closes
      for (const k of KEYS.slice(2)) assert.equal((await s.invoke('set_app_setting', { key: k, value: 'true' })).ok, true);
      await openSettings(s);
      await clickByText(s, '.settings-page button', 'Reset onboarding');
      assert.equal(
        await textOf(s, '.settings-page .set4-box .set4-note'),
        'This will show the welcome screen and tips again the next time you visit each section.',
      );
      assert.equal(await setting(s, 'onboarding.welcome_seen'), 'true', 'nothing is reset before the confirmation');
      await clickByText(s, '.settings-page .set4-box button', 'Reset');
      await waitForCss(s, WELCOME, 'the welcome after the reset');
      assert.equal(await present(s, '.settings-page'), false);
      assert.deepEqual(await settings(s), Object.fromEntries(KEYS.map((k) => [k, ''])));

      await clickByText(s, '[role=dialog] button', "Skip — I'll explore on my own");
      await waitGone(s, WELCOME, 'the welcome to close');
      assert.equal(await present(s, MASK), false, 'skipping starts no tour');
      assert.equal(await setting(s, 'onboarding.welcome_seen'), 'true');
      assert.equal(await setting(s, 'onboarding.tour_completed'), 'true');
      // the reset brought the calculator's coach mark back
      await s.click(await s.find('.side-rail [data-tour="calculator"]'));
      await waitForCss(s, 'main button[aria-label="Got it"]', "the calculator's coach mark");
    } finally {
      await app.stop();
    }
  });

  test('after a skip, a restart shows no welcome', async () => {
    const app = await App.start(home);
    const s = app.session;
    try {
      await waitForCss(s, '.side-rail nav', 'the frame');
      // the welcome shows within moments of a start when it is due
      await sleep(1500);
      assert.equal(await present(s, WELCOME), false);
      assert.equal(await present(s, MASK), false);
      assert.equal(await s.execute('return document.querySelector("main").dataset.view'), 'workflow');
    } finally {
      await app.stop();
    }
  });
});
