// The window's looks for screenshots: switching night/day the way the settings store it, and
// NAME-night / NAME-day pictures of the real window.

import { saveScreenshot } from './harness.mjs';
import { sleep } from './webdriver.mjs';

// Sets the look: the stored choice and the root attribute (none for night); with
// `colorScheme`, also the colour scheme of the native controls, as the settings do.
export async function setLook(s, name, { colorScheme = true } = {}) {
  await s.execute(
    `const root = document.documentElement;
     localStorage.setItem('kn-look', arguments[0]);
     if (arguments[0] === 'night') root.removeAttribute('data-look');
     else root.setAttribute('data-look', arguments[0]);
     if (arguments[1]) root.style.colorScheme = arguments[0] === 'day' ? 'light' : 'dark';`,
    name,
    colorScheme,
  );
  // let the window repaint before its pixels are taken
  await sleep(400);
}

// NAME-night, then NAME-day, then back to night. `settle` ms are waited first (for entrances
// to finish); `colorScheme` as for setLook.
export async function shots(app, name, { settle = 0, colorScheme = true } = {}) {
  if (settle > 0) await sleep(settle);
  saveScreenshot(app, `${name}-night`);
  await setLook(app.session, 'day', { colorScheme });
  saveScreenshot(app, `${name}-day`);
  await setLook(app.session, 'night', { colorScheme });
}
