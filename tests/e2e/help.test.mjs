// The Help Centre and the licences screen in the real window: the rail opens help, links inside
// an article and search results navigate, Back walks the history and then closes help; the
// licences screen opens from the settings and from an article, and its chunk is asked for only
// when it is first shown.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { App, Home } from './lib/harness.mjs';
import { logRequests } from './lib/requests.mjs';
import { clickByText, present, resize, shots, textOf, waitForCss, waitGone } from './lib/screens.mjs';
import { sleep } from './lib/webdriver.mjs';

// The English help content as shipped, read independently of the front end.
const CONTENT = fileURLToPath(new URL('../../ui/help-content/en/', import.meta.url));
const INDEX = JSON.parse(readFileSync(CONTENT + 'index.json', 'utf8'));
const ARTICLES = INDEX.sections.flatMap((s) => s.articles);
const articleText = (a) => (existsSync(CONTENT + a.file) ? readFileSync(CONTENT + a.file, 'utf8') : null);
const bySlug = (slug) => ARTICLES.find((a) => a.slug === slug);
const headingsOf = (md) => [...md.matchAll(/^#{1,3}\s+(.*)$/gm)].map((m) => m[1].trim());

const CHUNK = /^\/assets\/third-party-licences-[\w-]+\.js$/;
const NO_RESULTS = (q) => `No results for '${q}' — try a different term, or browse the topics on the left.`;

const helpState = (s) =>
  s.execute(`
    const h = document.querySelector('main .help4');
    return h && {
      slug: h.dataset.slug,
      crumb: h.querySelector('.help4-crumbt')?.textContent ?? null,
      marked: [...h.querySelectorAll('.help4-item.on')].map((b) => b.textContent),
      pane: h.querySelector('.help4-pane h1')?.textContent ?? h.querySelector('.help4-none')?.textContent ?? null,
    };`);

// What the help view should show for an article: its heading when its text is there, else the
// sidebar prompt.
function expectedArticle(slug) {
  const a = bySlug(slug);
  const md = articleText(a);
  const pane = md ? /^#\s+(.*)$/m.exec(md)[1].trim() : 'Select a topic from the sidebar.';
  return { slug, crumb: a.title, marked: [a.title], pane };
}

async function clickRail(s, tour) {
  await s.click(await s.find(`.side-rail [data-tour="${tour}"]`));
}

// Empties the search field, then types `text` into it. The field is emptied with keys
// (Control+A, then Backspace) rather than WebDriver's clear, which the page's own state does
// not see and can write back. Under load a key press can still reach the field before its
// emptying has been drawn, so a field that ends up reading otherwise is emptied and typed
// into again.
async function search(s, text) {
  const field = await s.find('.help4-search input');
  const value = () => s.execute('return document.querySelector(".help4-search input").value');
  for (let attempt = 1; ; attempt++) {
    try {
      if ((await value()) !== '') await s.type(field, '\uE009a\uE000\uE003');
      await s.waitFor(async () => (await value()) === '', 'an empty field', 3000);
      await sleep(50);
      if (text) await s.type(field, text);
      await s.waitFor(async () => (await value()) === text, `the field to read "${text}"`, 3000);
      break;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
  await sleep(100);
}

const dropdown = (s) =>
  s.execute(`
    const d = document.querySelector('.help4-search .help4-drop');
    return d && {
      none: d.querySelector('.help4-nohit')?.textContent ?? null,
      hits: [...d.querySelectorAll('.help4-hit')].map((b) => ({
        title: b.querySelector('.help4-hit-t').textContent,
        context: b.querySelector('.help4-hit-c')?.textContent ?? null,
      })),
    };`);

// Which group a result belongs to, judged from the shipped text: its title holds the query, one
// of its headings is the context, or its text does.
function groupOf(hit, query) {
  const a = ARTICLES.find((x) => x.title === hit.title);
  assert.ok(a, `a result with an unknown title: ${hit.title}`);
  if (a.title.toLowerCase().includes(query)) return 0;
  assert.ok(hit.context?.toLowerCase().includes(query), `${hit.title}: the context "${hit.context}" lacks "${query}"`);
  return headingsOf(articleText(a) ?? '').includes(hit.context) ? 1 : 2;
}

// The articles a query must find: those whose title or text (links reduced to their label) holds it.
const articlesHolding = (query) =>
  ARTICLES.filter((a) => {
    const text = (articleText(a) ?? '').replace(/\]\([^)]*\)/g, ']').toLowerCase();
    return a.title.toLowerCase().includes(query) || text.includes(query);
  }).map((a) => a.title);

describe('the Help Centre', () => {
  let home;
  let app;
  let requests;
  let licencesShownInHelp = false;
  before(async () => {
    home = new Home().settle();
    requests = logRequests(home);
    app = await App.start(home);
    await waitForCss(app.session, '.side-rail nav', 'the frame');
    await resize(app.session, 1280, 800);
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  const chunkRequests = () => requests().filter((p) => CHUNK.test(p));

  test('opens from the rail, follows a link in an article, searches, and Back walks back and closes', async () => {
    const s = app.session;
    assert.ok(requests().some((p) => p.startsWith('/assets/index-')), `the request log works: ${requests().join()}`);
    await clickRail(s, 'audit');
    await clickRail(s, 'help');
    await waitForCss(s, 'main .help4');
    assert.deepEqual(await helpState(s), expectedArticle('getting-started'));
    assert.deepEqual(
      await s.execute('return [...document.querySelectorAll(".help4-sech")].map((h) => h.textContent)'),
      ['Help articles', 'Article 50 reference'],
    );
    assert.deepEqual(
      await s.execute('return [...document.querySelectorAll(".help4-item")].map((b) => b.textContent)'),
      ARTICLES.map((a) => a.title),
    );

    // the article's table, drawn inside its sideways-scrolling frame
    const table = await s.execute(`
      const t = document.querySelector('.help4-pane .help4-table > table');
      return t && { head: [...t.querySelectorAll('thead th')].map((c) => c.textContent), rows: t.querySelectorAll('tbody tr').length };`);
    assert.deepEqual(table, { head: ['Kind', 'Checked, recorded and stamped', 'Checked and recorded, no stamp'], rows: 3 });
    await s.execute('document.querySelector(".help4-pane .help4-table").scrollIntoView({ block: "center" })');
    assert.ok((await s.execute('return document.querySelector(".help4-pane").scrollTop')) > 0, 'the pane scrolled down');
    await shots(app, 'help-article-table');

    // a slug link inside the article; the new page starts at its top
    await clickByText(s, '.help4-pane button.help4-link', 'What is stamping?');
    assert.deepEqual(await helpState(s), expectedArticle('what-is-stamping'));
    assert.equal(await s.execute('return document.querySelector(".help4-pane").scrollTop'), 0);

    // search: nothing below two characters, the no-results text as typed, then grouped results
    for (const [typed, shown] of [
      ['q', null],
      [' q', { none: NO_RESULTS(' q'), hits: [] }],
      ['qzxvkw', { none: NO_RESULTS('qzxvkw'), hits: [] }],
    ]) {
      await search(s, typed);
      assert.deepEqual(await dropdown(s), shown, JSON.stringify(typed));
    }
    await search(s, 'Stamp');
    const { none, hits } = await dropdown(s);
    assert.equal(none, null);
    const groups = hits.map((h) => groupOf(h, 'stamp'));
    assert.deepEqual(groups, [...groups].sort(), `title, heading, then body hits: ${JSON.stringify(hits)}`);
    assert.deepEqual(
      hits.filter((_, i) => groups[i] === 0).map((h) => h.title),
      ['What is stamping?', 'Stamping audio and video'],
    );
    assert.ok(groups.includes(2), 'some body hits');
    assert.deepEqual(hits.map((h) => h.title).sort(), articlesHolding('stamp').sort(), 'every article holding the word, once');
    await shots(app, 'help-search');

    // choosing a result empties the field and opens the article
    const chosen = hits[hits.length - 1];
    const chosenSlug = ARTICLES.find((a) => a.title === chosen.title).slug;
    await clickByText(s, '.help4-hit .help4-hit-t', chosen.title);
    await waitGone(s, '.help4-drop', 'the drop-down to close');
    assert.equal(await s.execute('return document.querySelector(".help4-search input").value'), '');
    assert.deepEqual(await helpState(s), expectedArticle(chosenSlug));

    // a press outside the box empties the field
    await search(s, 'qzxvkw');
    assert.ok(await present(s, '.help4-drop'));
    await s.click(await s.find('.help4-crumbt'));
    await waitGone(s, '.help4-drop', 'the drop-down to close');
    assert.equal(await s.execute('return document.querySelector(".help4-search input").value'), '');

    // Back walks the history, then returns to the view help was opened from
    for (const slug of ['what-is-stamping', 'getting-started']) {
      await s.click(await s.find('main .help4-back'));
      assert.deepEqual(await helpState(s), expectedArticle(slug));
    }
    await s.click(await s.find('main .help4-back'));
    assert.equal(await s.execute('return document.querySelector("main").dataset.view'), 'audit');
    assert.equal(await textOf(s, '.side-nav.tab-active span'), 'Records');
    assert.deepEqual(chunkRequests(), [], 'help alone does not fetch the licence list');
  });

  test('the licences page inside help fetches the licence list and has no Back button of its own', async (t) => {
    const s = app.session;
    const linking = [bySlug('how-reliable-is-the-ai-check'), ...ARTICLES]
      .map((a) => ({ a, link: /\[([^\]]+)\]\(licences\)/.exec(articleText(a) ?? '') }))
      .find((x) => x.link);
    if (!linking) {
      t.skip('no English article links to the licences page yet');
      return;
    }
    await clickRail(s, 'help');
    await clickByText(s, '.help4-item', linking.a.title);
    assert.deepEqual(await helpState(s), expectedArticle(linking.a.slug));
    assert.deepEqual(chunkRequests(), []);
    await clickByText(s, '.help4-pane button.help4-link', linking.link[1]);
    await waitForCss(s, '.help4-pane [data-testid=licence-list] [data-testid=licence-package]', 'the licence list');
    assert.equal(chunkRequests().length, 1, requests().join('\n'));
    assert.deepEqual(await helpState(s), { slug: 'licences', crumb: 'Licences', marked: [], pane: 'Licences' });
    assert.equal(await present(s, '.help4-pane .lic4-back'), false);
    assert.equal(await s.execute('return document.querySelector(".lic4-doc").lang'), 'en');
    await shots(app, 'licences-in-help');
    await s.click(await s.find('main .help4-back'));
    assert.deepEqual(await helpState(s), expectedArticle(linking.a.slug));
    licencesShownInHelp = true;
  });

  test('the licences screen opens from the settings; the list is fetched once per run', async () => {
    const s = app.session;
    const before = licencesShownInHelp ? 1 : 0;
    await clickRail(s, 'settings');
    await waitForCss(s, '.settings-page #settings-title');
    assert.equal(chunkRequests().length, before, 'opening the settings does not fetch the list');
    await s.click(await s.find('[data-testid=open-licences]'));
    await waitForCss(s, '.settings-page [data-testid=licence-list] [data-testid=licence-package]', 'the licence list');
    assert.equal(chunkRequests().length, 1, requests().join('\n'));
    assert.equal(await textOf(s, '.settings-page .lic4-head h1'), 'Licences');
    const rows = await s.execute('return document.querySelectorAll("[data-testid=licence-package]").length');
    assert.ok(rows > 100, `${rows} package rows`);
    // rows start closed: no licence text is built until one opens
    assert.equal(await s.execute('return document.querySelectorAll("[data-testid=licence-list] pre").length'), 0);
    await shots(app, 'licences');

    // the first model's paragraph offers its MIT text in full; a package row builds its body when opened
    const [intro, row] = await s.execute(`return [
      document.querySelector('.lic4-para .lic4-summary'),
      document.querySelector('[data-testid=licence-package] .lic4-summary'),
    ]`);
    await s.click(Object.values(intro)[0]);
    assert.match(await textOf(s, '.lic4-para .lic4-text'), /Permission is hereby granted/);
    await s.click(Object.values(row)[0]);
    await waitForCss(s, '[data-testid=licence-package] .lic4-body', 'the opened row');
    assert.equal(await s.execute('return document.querySelector("[data-testid=licence-package] .lic4-summary").getAttribute("aria-expanded")'), 'true');
    await s.execute('document.querySelector("[data-testid=licence-package]").scrollIntoView({ block: "start" })');
    await shots(app, 'licences-row');
    await s.click(Object.values(row)[0]);
    await waitGone(s, '[data-testid=licence-package] .lic4-body', 'the closed row to drop its body');

    await s.click(await s.find('.settings-page .lic4-back'));
    await waitForCss(s, '.settings-page #settings-title', 'the settings page again');
    await s.click(await s.find('[data-testid=open-licences]'));
    await waitForCss(s, '.settings-page [data-testid=licence-package]', 'the licence list again');
    assert.equal(chunkRequests().length, 1, 'the list is reused');
    await s.click(await s.find('.settings-page .lic4-back'));
    await clickRail(s, 'hero');
    await waitGone(s, '.settings-page');
  });
});
