// Every interface language in the real window: the confirm step, an entry dialog, the settings
// page and two help pages, in both looks at the default window size. On each screen no text may
// be cut off or spill out of its box, nothing may reach past the window's right edge, and the
// rail and the step names must be the language's own texts.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { flatten, loadDictionary, UI } from './lib/dictionary.mjs';
import { dropOn } from './lib/drag.mjs';
import { advanceHeld, holdAdvance, releaseAdvance } from './lib/flow.mjs';
import { App, Home, installModels, saveScreenshot, startKeyring } from './lib/harness.mjs';
import { LAYOUT_FAULTS, SHOWN_TEXTS } from './lib/layout.mjs';
import { setLook } from './lib/looks.mjs';
import { phraseShown } from './lib/identity.mjs';
import { makePng } from './lib/media.mjs';
import { sleep } from './lib/webdriver.mjs';

const LANGUAGES = ['en', 'de', 'fr', 'it', 'es'];

const present = (s, css) => s.execute('return !!document.querySelector(arguments[0])', css);
const waitForCss = (s, css, what) => s.waitFor(() => present(s, css), what, 20000);

const helpIndex = (lang) => JSON.parse(readFileSync(join(UI, 'help-content', lang, 'index.json'), 'utf8'));
const helpTitle = (lang, slug) =>
  helpIndex(lang).sections.flatMap((s) => s.articles).find((a) => a.slug === slug).title;

describe('the interface in every language', () => {
  let home;
  let stopKeyring;
  let en;
  // what each screen shows in English, to spot texts other languages leave unchanged
  const shownInEnglish = {};
  before(async () => {
    home = new Home().settle();
    installModels(home, { cf: 'const_cf=3', vav: 'const_ruvo=-3,3' });
    stopKeyring = await startKeyring(home);
    en = flatten(await loadDictionary('en'));
  });
  after(() => {
    stopKeyring?.();
    home?.remove();
  });

  for (const lang of LANGUAGES) {
    test(`${lang}: the confirm step, an entry, the settings and the help fit and speak the language`, async (t) => {
      const dict = flatten(await loadDictionary(lang));
      // English texts of keys this language says otherwise, and the language's own texts
      const english = new Set(Object.keys(en).filter((k) => dict[k] !== en[k]).map((k) => en[k]));
      const own = new Set(Object.values(dict));
      const faults = [];
      const leftInEnglish = new Set();

      home.call('set_app_setting', { key: 'language', value: lang });
      const file = join(home.dir, `Harbour at dusk ${lang}.png`);
      makePng(file);
      const app = await App.start(home);
      try {
        const s = app.session;

        // Checks the screen in both looks and photographs it.
        const screen = async (name) => {
          await sleep(450);
          for (const look of ['night', 'day']) {
            if (look === 'day') await setLook(s, 'day');
            for (const f of await s.execute(LAYOUT_FAULTS)) faults.push(`${name}, ${look}: ${f}`);
            saveScreenshot(app, `${lang}-${name}-${look}`);
          }
          const shown = await s.execute(SHOWN_TEXTS);
          if (lang === 'en') shownInEnglish[name] = new Set(shown);
          else
            for (const text of shown) {
              const bare = text.replace(/^(placeholder|aria-label|title)=/, '');
              const unchanged = shownInEnglish[name]?.has(text) && !own.has(bare) && /\p{L}{3}/u.test(bare) &&
                !bare.includes('Harbour') && !dict['app.name'].split(' ').includes(bare);
              if (english.has(bare) || unchanged) leftInEnglish.add(`${name}: ${text}`);
            }
          await setLook(s, 'night');
        };

        await waitForCss(s, '.drop4', 'the drop area');
        // the stored language is read once the page is up
        await s.waitFor(() => s.execute('return document.documentElement.lang === arguments[0]', lang), `the ${lang} interface`);
        assert.deepEqual(await s.execute('return [innerWidth, innerHeight]'), [1100, 720], 'the default window size');

        if (lang === 'en') {
          // the check itself sees a clipped label, a view pushed sideways and a box past the right edge
          const planted = await s.execute(`
            const clipped = document.createElement('button');
            clipped.style.cssText = 'width: 40px; white-space: nowrap; overflow: hidden';
            clipped.textContent = 'A label far too long for its button';
            const wide = document.createElement('div');
            wide.style.cssText = 'position: fixed; left: 1000px; top: 300px; width: 200px; height: 20px';
            wide.textContent = 'Past the edge';
            const pushed = document.createElement('div');
            pushed.style.cssText = 'width: 3000px; height: 1px';
            document.querySelector('main').append(clipped, wide, pushed);
            const found = (() => { ${LAYOUT_FAULTS} })();
            for (const e of [clipped, wide, pushed]) e.remove();
            return found;`);
          assert.equal(planted.length, 3, planted.join('\n'));
          assert.match(planted[0], /^cut off: button "A label far too long for its button"/);
          assert.match(planted[1], /^scrolls sideways: main\..*, too wide: .*div ""\)$/);
          assert.match(planted[2], /^past the right edge: div "Past the edge"/);
        }

        // the rail speaks the language
        const rail = await s.execute(`return {
          hero: document.querySelector('.side-rail [data-tour=hero] span').textContent,
          audit: document.querySelector('.side-rail [data-tour=audit] span').textContent,
          calculator: document.querySelector('.side-rail [data-tour=calculator] span').textContent,
          settings: document.querySelector('.side-rail [data-tour=settings] span').textContent,
          help: document.querySelector('.side-rail [data-tour=help] span').textContent,
          group: document.querySelector('.side-rail .side-group').textContent,
        }`);
        assert.deepEqual(rail, {
          hero: dict['nav.lumetFile'],
          audit: dict['nav.records'],
          calculator: dict['nav.calculator'],
          settings: dict['nav.planAndLook'],
          help: dict['nav.help'],
          group: dict['nav.setup'],
        });
        if (lang === 'en') assert.equal(rail.audit, 'Records');
        else assert.notEqual(rail.audit, en['nav.records'], 'the Records label is translated');

        // German goes the whole way: the drop area, the verdict, the identity made by its
        // declaration, disclose, stamp, ready and the Records list
        const whole = lang === 'de';
        if (whole) {
          await screen('drop');
          // the verdict moves on by itself after a moment: that timer waits until both looks are taken
          await holdAdvance(s);
        }

        // the guided flow up to the declaration, with the required reason open
        await dropOn(app, '.drop4', [file]);
        await waitForCss(s, '.analyze4 .verdict4', 'the verdict');
        if (whole) {
          await advanceHeld(s);
          await screen('analyse');
          await releaseAdvance(s);
        }
        await waitForCss(s, '.attest4', 'the declaration step');
        assert.deepEqual(
          await s.execute('return [...document.querySelectorAll(".steps4 .step4 .l")].map((l) => l.textContent)'),
          ['stepAnalyze', 'stepConfirm', 'stepDisclose', 'stepStamp', 'stepReady'].map((k) => dict[`workflow.${k}`]),
        );
        assert.equal(await s.execute('return document.querySelector(".attest4 .title4").textContent'), dict['workflow.confirmHeading']);
        await s.click(await s.find('.opt4[aria-labelledby="opt-annotate-t"]'));
        await s.waitFor(() => s.execute('return document.querySelector(".attest4 .note4").open'), 'the reason panel');
        assert.equal(await s.execute('return document.querySelector(".attest4 .note4 summary").textContent'), dict['workflow.reasonRequired']);
        // the step rail and the file at the top, then the options and the open panel
        await s.execute('document.querySelector("main").scrollTop = 0');
        await screen('confirm-top');
        await s.execute('document.querySelector(".attest4 .note4").scrollIntoView({ block: "end" })');
        await screen('confirm');

        if (whole) {
          // the declaration makes the run's identity: the dialog's intro and phrase
          await s.type(await s.find('.attest4 .note4 textarea'), 'Farbkorrektur');
          await s.click(await s.find('.attest4 .navr4 .btn4'));
          await waitForCss(s, '[role=dialog][aria-modal=true]', 'the identity dialog');
          await screen('identity-intro');
          await s.click(await s.find('[role=dialog] button'));
          assert.equal((await phraseShown(s)).length, 12);
          await screen('identity-phrase');
          // the phrase step fits the 720 px window, so the box that enables the button is in view
          assert.ok(await s.execute(`const pane = document.querySelector('[role=dialog] input[type=checkbox]').closest('.overflow-y-auto');
            return pane.scrollHeight <= pane.clientHeight;`), 'the phrase step without scrolling');
          await s.click(await s.find('[role=dialog] input[type=checkbox]'));
          assert.ok(
            await s.execute('const b = [...document.querySelectorAll("[role=dialog] button")].find((e) => e.textContent === arguments[0]); b?.click(); return !!b', dict['identity.continueButton']),
            'the continue button',
          );
          await waitForCss(s, '.disclose4', 'the disclose step');
          await s.execute('document.querySelector("main").scrollTop = 0');
          await screen('disclose');
          await s.click(await s.find('.disclose4 .navr4 .btn4'));
          await waitForCss(s, '[data-testid=stamp-summary]', 'the stamp step');
          await s.waitFor(
            () => s.execute('return [...document.querySelectorAll("[data-testid=stamp-summary] dd")].every((d) => d.textContent !== "…")'),
            'the entry facts',
          );
          await screen('stamp');
          await s.click(await s.find('.stamp4-acts .btn4.acc'));
          await s.waitFor(() => present(s, '[data-testid=ready-rows]'), 'the ready step', 30000);
          await screen('ready');
        }

        // the dropped file's entry in Records
        await s.click(await s.find('.side-rail [data-tour="audit"]'));
        await waitForCss(s, '.recv4-head .title4', 'the Records view');
        assert.equal(await s.execute('return document.querySelector(".recv4-head .title4").textContent'), dict['nav.records']);
        const row = await s.waitFor(
          () => s.execute('return [...document.querySelectorAll(".recs4 .rec4")].find((r) => r.querySelector(".rec4-name").textContent === arguments[0]) ?? null', file.split('/').pop()),
          'the dropped file in Records',
        );
        if (whole) await screen('records');
        await s.click(Object.values(row)[0]);
        await waitForCss(s, '.edlg4-backdrop .edlg4-panel', 'the entry dialog');
        await screen('entry');
        await s.click(await s.find('.edlg4-head .eicon4'));
        await s.waitFor(async () => !(await present(s, '.edlg4-backdrop')), 'the entry dialog to close');

        // the settings page, top and bottom
        await s.click(await s.find('.side-rail [data-tour="settings"]'));
        await waitForCss(s, '.settings-page .set4-stack', 'the settings page');
        assert.equal(await s.execute('return document.querySelector(".settings-page h1").textContent'), dict['nav.planAndLook']);
        await screen('settings-top');
        await s.execute('const p = document.querySelector(".settings-page"); p.scrollTop = p.scrollHeight;');
        await screen('settings-bottom');

        // the Help Centre: an Article 50 page and a help article
        await s.click(await s.find('.side-rail [data-tour="help"]'));
        await waitForCss(s, 'main .help4', 'the Help Centre');
        assert.deepEqual(
          await s.execute('return [...document.querySelectorAll(".help4-sech")].map((h) => h.textContent)'),
          [dict['helpCenter.sections.help'], dict['helpCenter.sections.article50']],
        );
        for (const [slug, name] of [['article-50-disclosure-requirements', 'help-article50'], ['understanding-verdicts', 'help-article']]) {
          const title = helpTitle(lang, slug);
          const item = await s.execute('return [...document.querySelectorAll(".help4-item")].find((b) => b.textContent === arguments[0]) ?? null', title);
          assert.ok(item, `the help entry "${title}"`);
          // lower entries sit below the sidebar's fold, as for a person who scrolls it first
          await s.execute('arguments[0].scrollIntoView({ block: "center" })', item);
          await s.click(Object.values(item)[0]);
          await s.waitFor(() => s.execute('return document.querySelector("main .help4")?.dataset.slug === arguments[0]', slug), `the page ${slug}`);
          assert.equal(await s.execute('return document.querySelector(".help4-crumbt").textContent'), title);
          await screen(name);
        }

        // wider than the default the rail shows its labels: they must fit as well
        await s.cmd('POST', '/window/rect', { width: 1280, height: 720 });
        await s.waitFor(() => s.execute('return innerWidth === 1280 && document.querySelector(".side-rail").getBoundingClientRect().width > 100'), 'the full rail');
        await sleep(300);
        for (const f of await s.execute(LAYOUT_FAULTS)) faults.push(`help at 1280 px: ${f}`);
        const wrapped = await s.execute(`return [...document.querySelectorAll('.side-rail .side-nav span')]
          .filter((e) => {
            const st = getComputedStyle(e);
            const line = parseFloat(st.lineHeight) || parseFloat(st.fontSize) * 1.25;
            return e.getClientRects().length > 1 || e.getBoundingClientRect().height > line * 1.5;
          })
          .map((e) => e.textContent)`);
        if (wrapped.length) t.diagnostic(`rail labels on two lines at 1280 px: ${wrapped.join(', ')}`);
      } catch (e) {
        saveScreenshot(app, `${lang}-failure`);
        throw e;
      } finally {
        await app.stop();
      }
      // for the person reading the log: possibly untranslated (names of products and places too)
      if (leftInEnglish.size) t.diagnostic(`shown as in English (${lang}): ${[...leftInEnglish].join(' | ')}`);
      assert.deepEqual(faults, [], `${lang}: texts that do not fit\n${faults.join('\n')}`);
    });
  }
});
