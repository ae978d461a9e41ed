// Reading the page and finding controls by their text in the real window.

export const present = (s, css) => s.execute('return !!document.querySelector(arguments[0])', css);
export const textOf = (s, css) => s.execute('return document.querySelector(arguments[0])?.textContent ?? null', css);
export const texts = (s, css) =>
  s.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', css);

export const waitForCss = (s, css, what = css, ms = 20000) => s.waitFor(() => present(s, css), what, ms);
export const waitGone = (s, css, what = css, ms = 20000) => s.waitFor(async () => !(await present(s, css)), what, ms);

// The element id of the first element under `css` whose trimmed text is `label`.
export async function byText(s, css, label) {
  const el = await s.execute(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null',
    css,
    label,
  );
  if (!el) throw new Error(`no ${css} reading "${label}"`);
  return Object.values(el)[0];
}

// A real click on the first `css` element reading `label`.
export async function pressText(s, css, label) {
  await s.click(await byText(s, css, label));
}

// The element id of the `sel` element whose trimmed text is `text`, under the last `scope`
// element that holds one, or null.
const FIND_BY_TEXT = `const [scope, sel, text] = arguments;
  const roots = [...document.querySelectorAll(scope)];
  for (const root of roots.reverse())
    for (const el of root.querySelectorAll(sel)) if (el.textContent.trim() === text) return el;
  return null;`;

export async function byTextIn(s, scope, sel, text) {
  const el = await s.execute(FIND_BY_TEXT, scope, sel, text);
  return el ? Object.values(el)[0] : null;
}

// Clicks (a real WebDriver click) the element with that text, waiting for it to appear.
export async function clickText(s, scope, sel, text, ms = 20000) {
  const el = await s.waitFor(() => byTextIn(s, scope, sel, text), `"${text}" in ${scope}`, ms);
  await s.click(el);
}

// Clicks the button inside `css` whose trimmed text is `label` from the page's own script (no
// real pointer); false when there is none.
export const scriptClickButton = (s, css, label) =>
  s.execute(`const b = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]);
    if (!b) return false; b.click(); return true;`, css, label);
