// The window's looks for screenshots: switching night/day the way the settings store it, and
// NAME-night / NAME-day pictures of the real window.

import { saveScreenshot } from './harness.mjs';
import { sleep } from './webdriver.mjs';

// Sets the look. While the settings page is shown, through its look switch (the first
// segmented control there, Night / Day / Midnight), so the switch shows the look it applies;
// otherwise the stored choice and the root attribute (none for night), and with
// `colorScheme` also the colour scheme of the native controls, as the settings do.
export async function setLook(s, name, { colorScheme = true } = {}) {
  await s.execute(
    `const [name, scheme] = arguments;
     const button = document.querySelectorAll('.settings-page .set4-seg')[0]
       ?.querySelectorAll('button')[['night', 'day', 'midnight'].indexOf(name)];
     if (button) {
       button.click();
       return;
     }
     const root = document.documentElement;
     localStorage.setItem('kn-look', name);
     if (name === 'night') root.removeAttribute('data-look');
     else root.setAttribute('data-look', name);
     if (scheme) root.style.colorScheme = name === 'day' ? 'light' : 'dark';`,
    name,
    colorScheme,
  );
  // let the window repaint before its pixels are taken
  await sleep(400);
}

// Waits until the screen has come to rest: every still emblem image drawn and no entrance
// (a CSS animation that ends) still playing.
export async function settled(s) {
  await s.waitFor(
    () =>
      s.execute(`
        const drawn = [...document.querySelectorAll('img.pm')].every((i) => i.src.startsWith('data:image/png'));
        const moving = document.getAnimations().some((a) =>
          (typeof CSSAnimation === 'undefined' || a instanceof CSSAnimation) && a.playState === 'running' &&
          a.effect?.getComputedTiming().iterations !== Infinity);
        return drawn && !moving;`),
    'the screen to settle',
  );
}

// NAME-night, then NAME-day, then back to night. Waits for the screen to settle first, and
// `settle` ms more; `colorScheme` as for setLook.
export async function shots(app, name, { settle = 0, colorScheme = true } = {}) {
  await settled(app.session);
  if (settle > 0) await sleep(settle);
  saveScreenshot(app, `${name}-night`);
  await setLook(app.session, 'day', { colorScheme });
  saveScreenshot(app, `${name}-day`);
  await setLook(app.session, 'night', { colorScheme });
}
