// The Article 50 Check in the real window: the questionnaire answered by clicks, each result
// level, and a saved assessment that leads the Records list and is stored as answered.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { CLICKS, pick } from './lib/check.mjs';
import { App, Home } from './lib/harness.mjs';
import { PYTHON, press, shots, text, texts, waitFor } from './lib/pages.mjs';

const chosen = (s, question) =>
  s.execute('return [...document.querySelectorAll(`.q4[data-question="${arguments[0]}"] .o4.on`)].map((b) => b.dataset.value)', question);
const generateEnabled = (s) =>
  s.execute('return [...document.querySelectorAll(".calc4-form .calc4-actions button")].find((b) => b.textContent === "Generate assessment")?.disabled === false');

// Each step changes some answers (CLICKS, in click order) after "Start over" and expects its level.
const STEPS = [
  {
    level: 'none',
    badge: 'Likely does not apply',
    clicks: CLICKS.none,
    first: /^Based on your answers, Article 50 likely does not apply to your work: you do not use AI tools/,
    count: 4,
  },
  {
    level: 'preventive',
    badge: 'Likely does not apply now',
    clicks: CLICKS.preventive,
    first: /^Based on your answers, Article 50 likely does not apply to your work now, because/,
    count: 4,
  },
  {
    level: 'partial',
    badge: 'May apply',
    clicks: CLICKS.partial,
    first: /^Based on your answers, Article 50 may apply\./,
    count: 4,
  },
  {
    level: 'full',
    badge: 'Labelling duty likely applies',
    clicks: CLICKS.full,
    first: /^Based on your answers, the Article 50 labelling duty likely applies to part of your work\./,
    count: 4,
    more: (paras) => {
      assert.match(paras[1], /^What this means for you: 1\. label realistic AI-made .*; 2\. say at the start of the recording .*; 3\. label AI-written text .*\.$/);
      assert.match(paras[2], /^With 200\+ pieces a month, a fixed routine helps/);
      assert.match(paras[3], /^LUMET supports this routine on your own device/);
    },
  },
];

describe('the Article 50 Check', () => {
  let home;
  let app;
  before(async () => {
    home = new Home().settle();
    // an older assessment and a recorded picture stand in the log already
    home.call('save_assessment', { answersJson: '{"contentType":["audio"]}', assessmentText: 'An earlier assessment.' });
    const png = join(home.dir, 'harbour.png');
    execFileSync(PYTHON, ['-c', `from PIL import Image; Image.new('RGB', (8, 8), (20, 90, 160)).save(${JSON.stringify(png)})`]);
    home.call('scan_file', { filePath: png });
    app = await App.start(home);
    await waitFor(app.session, '.side-rail nav', 'the frame');
    await app.session.click(await app.session.find('.side-rail [data-tour="calculator"]'));
    await waitFor(app.session, '.calc4 .q4', 'the questionnaire');
  });
  after(async () => {
    await app?.stop();
    home?.remove();
  });

  test('every level from its answers; the saved one leads the Records list and holds the answers', async () => {
    const s = app.session;
    assert.equal(await text(s, '.calc4-prog-row span'), '0 of 5 questions answered');
    assert.equal(await generateEnabled(s), false);
    // the coach mark above the check lines up with the question cards
    const edges = await s.execute(`const coach = document.querySelector('main[data-view=calculator] > div > :first-child');
      const card = document.querySelector('.calc4 .q4').getBoundingClientRect();
      const box = coach.getBoundingClientRect();
      return { coach: coach.textContent.startsWith('The Article 50 Check asks'), at: [box.left, box.right].map(Math.round),
        card: [card.left, card.right].map(Math.round) };`);
    assert.deepEqual([edges.coach, edges.at], [true, edges.card]);
    await shots(app, 'check-empty');

    let shown;
    for (const [n, step] of STEPS.entries()) {
      if (n > 0) {
        await press(s, '.result4 button', 'Start over');
        await waitFor(s, '.calc4-form', 'the questionnaire again');
        // the answers are kept, so the check can be run again at once
        assert.equal(await generateEnabled(s), true, `${step.level}: generate after start over`);
      }
      for (const [i, [q, v]] of step.clicks.entries()) {
        if (n === 0 && i === step.clicks.length - 1) {
          assert.equal(await text(s, '.calc4-prog-row span'), '4 of 5 questions answered');
          assert.equal(await generateEnabled(s), false);
        }
        await pick(s, q, v);
      }
      assert.equal(await text(s, '.calc4-prog-row span'), '5 of 5 questions answered');
      assert.equal(await text(s, '.calc4-ready'), 'Ready to assess');
      if (step.level === 'none') assert.deepEqual(await chosen(s, 'aiTools'), ['none'], '"none" replaces the picked tools');
      if (step.level === 'partial') assert.deepEqual(await chosen(s, 'aiTools'), ['generative', 'voice'], 'a tool replaces "none"');
      await press(s, '.calc4-form button', 'Generate assessment');
      await waitFor(s, '.result4', `the ${step.level} result`);
      const badge = await s.execute('const b = document.querySelector(".result4 .calc4-badge"); return { cls: b.className, text: b.textContent }');
      assert.deepEqual(badge, { cls: `calc4-badge ${step.level}`, text: step.badge });
      const paras = await texts(s, '.result4 .calc4-para');
      assert.equal(paras.length, step.count, paras.join('\n'));
      assert.match(paras[0], step.first);
      step.more?.(paras);
      await shots(app, `check-${step.level}`);
      shown = paras;
    }

    // the full result is saved: the shell switches to Records with the new entry on top
    const before = home.call('get_audit_entries', { limit: 10 });
    await press(s, '.result4 button', 'Save this assessment');
    await s.waitFor(() => s.execute('return document.querySelector("main")?.dataset.view === "audit"'), 'the Records view');
    await s.waitFor(() => s.execute('return document.querySelectorAll(".recs4 .rec4").length === 3'), 'three records');
    const after = home.call('get_audit_entries', { limit: 10 });
    assert.equal(after.length, before.length + 1);
    const saved = after.find((e) => !before.some((b) => b.id === e.id));
    assert.equal(saved.fileName, 'Compliance Assessment');
    assert.equal(saved.fileType, 'assessment');
    const rows = await s.execute(`return [...document.querySelectorAll('.recs4 .rec4')].map((r) => ({
      id: Number(r.dataset.entryId), name: r.querySelector('.rec4-name').textContent, chip: r.querySelector('.rchip4')?.textContent ?? null }))`);
    assert.equal(rows[0].id, saved.id, JSON.stringify(rows));
    assert.match(rows[0].name, /Compliance Assessment/);
    assert.equal(rows[0].chip, 'Assessment saved');
    assert.equal(await s.execute('return document.querySelector(".side-rail .tab-active")?.dataset.tour'), 'audit');
    await shots(app, 'check-saved-records');

    // what the log holds: the answers in the order first touched, lists for the multi
    // questions, the level last, and the paragraphs as shown joined by blank lines
    const stored = JSON.parse(execFileSync(PYTHON, ['-c', `import sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
print(db.execute('SELECT analysis_json FROM audit_entries WHERE id = ?', (int(sys.argv[2]),)).fetchone()[0])`,
    join(home.data, 'eu.kestrin.app', 'audit.db'), String(saved.id)], { encoding: 'utf8' }));
    assert.equal(stored.kind, 'assessment');
    assert.deepEqual(Object.entries(stored.answers), [
      ['contentType', ['photography']],
      ['audienceLocation', 'global'],
      ['aiTools', ['generative', 'voice']],
      ['professionalContext', 'newsroom'],
      ['publishingVolume', '200plus'],
      ['obligationLevel', 'full'],
    ]);
    assert.equal(stored.assessmentText, shown.join('\n\n'));
  });
});
