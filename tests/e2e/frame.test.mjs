// The front end's frame in the real window: navigation, help's return view, the looks, the
// stored language, and the crash panel of the guided flow.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { App, Home, saveScreenshot, windowSuite } from './lib/harness.mjs';
import { shots } from './lib/looks.mjs';

const VIEW_OF = { hero: 'workflow', audit: 'audit', calculator: 'calculator', help: 'help' };

async function clickEntry(s, tour) {
  await s.click(await s.find(`.side-rail [data-tour="${tour}"]`));
}

async function shown(s) {
  return s.execute(`
    const main = document.querySelector('main');
    return {
      view: main?.getAttribute('data-view'),
      settingsTitle: document.querySelector('.settings-page h1')?.textContent ?? null,
      marked: [...document.querySelectorAll('.side-nav.tab-active')].map((b) => b.dataset.tour),
      settings: !!document.querySelector('.settings-page'),
    };`);
}

async function waitForFrame(s) {
  await s.waitFor(() => s.execute('return !!document.querySelector(".side-rail nav")'), 'the frame');
}

// Stores a look and reloads the page; resolves once the new page has drawn its frame.
async function reloadWithLook(s, name) {
  await s.execute(`window.__beforeReload = true; localStorage.setItem('kn-look', arguments[0]); location.reload();`, name);
  await s.waitFor(() => s.execute('return window.__beforeReload === undefined && document.readyState === "complete"'), 'the reload');
  await waitForFrame(s);
}

async function waitForEmblems(s) {
  await s.waitFor(
    () => s.execute('return [...document.querySelectorAll("img.pm")].every((i) => i.src.startsWith("data:image/png"))'),
    'the emblem images',
  );
}

describe('the frame', () => {
  const suite = windowSuite({ ready: (app) => waitForFrame(app.session) });

  test('every rail entry shows its view, and help returns to the view it came from', async () => {
    const s = suite.app.session;
    assert.deepEqual(await shown(s), { view: 'workflow', marked: ['hero'], settings: false, settingsTitle: null });
    for (const tour of ['audit', 'calculator', 'help', 'hero']) {
      await clickEntry(s, tour);
      assert.deepEqual(await shown(s), { view: VIEW_OF[tour], marked: [tour], settings: false, settingsTitle: null });
    }
    await clickEntry(s, 'calculator');
    await clickEntry(s, 'settings');
    assert.deepEqual(await shown(s), { view: 'calculator', marked: ['settings'], settings: true, settingsTitle: 'Plan and look' });
    await clickEntry(s, 'help');
    assert.deepEqual(await shown(s), { view: 'help', marked: ['help'], settings: false, settingsTitle: null });
    await s.click(await s.find('main .help4-back'));
    assert.deepEqual(await shown(s), { view: 'calculator', marked: ['calculator'], settings: false, settingsTitle: null });
  });

  test('the rail is icon-only up to 1100 px and full above', async () => {
    const s = suite.app.session;
    const railWidth = () => s.execute('return document.querySelector(".side-rail").getBoundingClientRect().width');
    for (const [width, narrow] of [[1000, true], [1200, false], [1100, true], [1101, false]]) {
      await s.cmd('POST', '/window/rect', { width, height: 720 });
      await s.waitFor(async () => ((await railWidth()) < 100) === narrow, `the ${narrow ? 'narrow' : 'full'} rail at ${width} px`);
    }
    // the labels stay in the page for assistive technology
    await s.cmd('POST', '/window/rect', { width: 1000, height: 720 });
    assert.equal(await s.execute('return document.querySelector("[data-tour=audit] span").textContent'), 'Records');
    await s.cmd('POST', '/window/rect', { width: 1100, height: 720 });
  });

  test('a dropped file on the frame does not navigate', async () => {
    const s = suite.app.session;
    const prevented = await s.execute(`
      return ['.appbar', '.side-rail'].map((sel) => {
        const ev = new DragEvent('drop', { bubbles: true, cancelable: true });
        document.querySelector(sel).dispatchEvent(ev);
        return ev.defaultPrevented;
      });`);
    assert.deepEqual(prevented, [true, true]);
  });
});

describe('looks and language', () => {
  let home;
  before(() => {
    home = new Home().settle();
  });
  after(() => home?.remove());

  const look = (s) =>
    s.execute(`return {
      attr: document.documentElement.getAttribute('data-look'),
      scheme: document.documentElement.style.colorScheme,
      stored: localStorage.getItem('kn-look'),
      background: getComputedStyle(document.body).backgroundColor,
    }`);

  test('the stored look applies from the first frame and persists across a restart', async () => {
    let app = await App.start(home);
    try {
      const s = app.session;
      await waitForFrame(s);
      assert.deepEqual(await look(s), { attr: null, scheme: 'dark', stored: 'night', background: 'rgb(6, 7, 10)' });
      for (const [name, attr, scheme, background] of [
        ['day', 'day', 'light', 'rgb(245, 246, 249)'],
        ['midnight', 'midnight', 'dark', 'rgb(0, 0, 0)'],
        ['sepia', null, 'dark', 'rgb(6, 7, 10)'],
        ['day', 'day', 'light', 'rgb(245, 246, 249)'],
      ]) {
        await reloadWithLook(s, name);
        assert.deepEqual(await look(s), { attr, scheme, stored: attr ?? 'night', background }, name);
      }
    } finally {
      await app.stop();
    }
    app = await App.start(home);
    try {
      const s = app.session;
      await waitForFrame(s);
      assert.deepEqual(await look(s), { attr: 'day', scheme: 'light', stored: 'day', background: 'rgb(245, 246, 249)' });
      for (const name of ['night', 'day', 'midnight']) {
        await reloadWithLook(s, name);
        await waitForEmblems(s);
        for (const width of [1000, 1100, 1280]) {
          await s.cmd('POST', '/window/rect', { width, height: 720 });
          await s.waitFor(() => s.execute('return window.innerWidth === arguments[0]', width), `a ${width} px window`);
          saveScreenshot(app, `frame-${name}-${width}`);
        }
      }
    } finally {
      await app.stop();
    }
  });

  test('a stored language is read at start and left as it is', async () => {
    let app = await App.start(home);
    try {
      const r = await app.session.invoke('set_app_setting', { key: 'language', value: 'de' });
      assert.equal(r.ok, true, JSON.stringify(r));
    } finally {
      await app.stop();
    }
    app = await App.start(home);
    try {
      const s = app.session;
      await waitForFrame(s);
      await s.waitFor(() => s.execute('return document.documentElement.lang === "de"'), 'the stored language');
      const labels = await s.execute('return [...document.querySelectorAll(".side-nav span")].map((e) => e.textContent)');
      assert.equal(labels[1], await s.execute('return document.querySelector("[data-tour=audit] span").textContent'));
      assert.ok(labels.length === 5 && labels.every((l) => l && !l.includes('.')), labels.join());
      // the stored value is left as it is
      const r = await s.invoke('get_app_setting', { key: 'language' });
      assert.deepEqual(r, { ok: true, value: 'de' });
    } finally {
      await app.stop();
    }
  });
});

describe('the crash panel', () => {
  const suite = windowSuite({ ready: (app) => waitForFrame(app.session) });

  test('a failure inside the guided flow shows the panel; the rail still works; its button reloads', async () => {
    const s = suite.app.session;
    await waitForEmblems(s);
    await clickEntry(s, 'audit');
    // the drop area's emblem image cannot be given its source: drawing the guided flow fails
    await s.execute(`
      const set = Element.prototype.setAttribute;
      Element.prototype.setAttribute = function (name, value) {
        if (name === 'src' && String(value).startsWith('data:image/gif')) throw new Error('no image');
        return set.call(this, name, value);
      };`);
    await clickEntry(s, 'hero');
    const panel = await s.waitFor(() => s.execute('return document.querySelector("main [role=alert]")?.textContent'), 'the crash panel');
    assert.match(panel, /Something went wrong on this screen/);
    assert.match(panel, /Your records are safe\. Go back to the start and try again\./);
    await shots(suite.app, 'crash-panel');
    await clickEntry(s, 'calculator');
    assert.equal((await shown(s)).view, 'calculator');
    await clickEntry(s, 'hero');
    await s.waitFor(() => s.execute('return !!document.querySelector("main [role=alert]")'), 'the crash panel again');
    await s.execute('window.__beforeReload = true');
    await s.click(await s.find('main [role=alert] button'));
    await s.waitFor(() => s.execute('return document.readyState === "complete" && window.__beforeReload === undefined'), 'the reload');
    await waitForFrame(s);
    await waitForEmblems(s);
    assert.equal(await s.execute('return document.querySelector("main [role=alert]")'), null);
    assert.equal((await shown(s)).view, 'workflow');
  });
});
