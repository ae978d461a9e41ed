// Scripts run in the page of the real window to find what a screen gets wrong for the eye.

// In the page: the buttons, labels, tabs, chips and headings whose box clips (or keeps on one
// line) a text wider than the box, and any element whose visible right edge passes the window's.
export const LAYOUT_FAULTS = `
  const KINDS = 'button, label, summary, legend, th, [role=tab], [role=button], h1, h2, h3, h4, h5, h6, ' +
    '[class*=chip], [class*=tag], [class*=tab-], [class*=seg]';
  const name = (el) => {
    const cls = typeof el.className === 'string' && el.className.trim() ? '.' + el.className.trim().split(/\\s+/).join('.') : '';
    const text = (el.innerText || el.textContent || el.getAttribute('aria-label') || '').replace(/\\s+/g, ' ').trim();
    return el.tagName.toLowerCase() + cls + ' "' + text.slice(0, 90) + '"';
  };
  // hidden from the eye: not drawn, invisible, or kept for assistive technology only
  const hidden = (el) => {
    for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
      const st = getComputedStyle(e);
      if (st.display === 'none' || st.visibility === 'hidden' || st.opacity === '0') return true;
      if (/rect\\(0(px)?,? 0(px)?,? 0(px)?,? 0(px)?\\)/.test(st.clip)) return true;
      const r = e.getBoundingClientRect();
      if (r.width <= 1 && r.height <= 1 && st.overflow !== 'visible') return true;
    }
    return false;
  };
  const faults = [];
  const width = window.innerWidth;
  for (const el of document.querySelectorAll(KINDS)) {
    const st = getComputedStyle(el);
    if (st.display === 'inline') continue;
    // scrolling frames (a wide table's) are meant to scroll
    if (st.overflowX === 'auto' || st.overflowX === 'scroll') continue;
    const clips = st.overflowX !== 'visible' || st.textOverflow === 'ellipsis' || st.whiteSpace === 'nowrap' || st.whiteSpace === 'pre';
    if (!clips || el.scrollWidth <= el.clientWidth + 1 || hidden(el)) continue;
    faults.push('cut off: ' + name(el) + ' (' + el.scrollWidth + ' px of text in ' + el.clientWidth + ' px)');
  }
  // a box that scrolls sideways has something too wide in it (wide tables and code excepted)
  for (const el of document.body.querySelectorAll('*')) {
    if (el.matches('input, textarea, select, .help4-table, .help4-md pre')) continue;
    const st = getComputedStyle(el);
    if (st.overflowX !== 'auto' && st.overflowX !== 'scroll') continue;
    if (el.scrollWidth <= el.clientWidth + 1 || hidden(el)) continue;
    const box = el.getBoundingClientRect();
    const wide = [...el.querySelectorAll('*')].filter((c) => c.getBoundingClientRect().right > box.right + 1 && !hidden(c))
      .filter((c, _, all) => !all.includes(c.parentElement));
    faults.push('scrolls sideways: ' + name(el).slice(0, 60) + ' (' + el.scrollWidth + ' px in ' + el.clientWidth + ' px' +
      (wide.length ? ', too wide: ' + wide.slice(0, 3).map(name).join(', ') : '') + ')');
  }
  // the right edge of each element, cut where an ancestor clips it (a fixed box escapes them)
  for (const el of document.body.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || r.right <= width + 1) continue;
    let right = r.right;
    for (let e = el; e.parentElement && e.parentElement !== document.documentElement; e = e.parentElement) {
      if (getComputedStyle(e).position === 'fixed') break;
      const a = e.parentElement;
      if (getComputedStyle(a).overflowX !== 'visible') right = Math.min(right, a.getBoundingClientRect().right);
    }
    if (right <= width + 1 || hidden(el)) continue;
    // one report for the outermost element that passes the edge
    const parent = el.parentElement;
    if (parent && parent !== document.body && parent.getBoundingClientRect().right > width + 1 && !hidden(parent)) continue;
    faults.push('past the right edge: ' + name(el) + ' (right at ' + Math.round(r.right) + ' px of ' + width + ')');
  }
  return faults;`;

// In the page: the texts shown, with placeholders, labels and tooltips.
export const SHOWN_TEXTS = `
  const found = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const t = n.data.trim();
    // a text marked with its own language (the language picker) is meant as it is
    if (t && n.parentElement.getClientRects().length && !n.parentElement.closest('body [lang]')) found.add(t);
  }
  for (const el of document.querySelectorAll('[placeholder], [aria-label], [title]'))
    for (const a of ['placeholder', 'aria-label', 'title']) {
      const t = el.getAttribute(a)?.trim();
      if (t) found.add(a + '=' + t);
    }
  return [...found];`;
