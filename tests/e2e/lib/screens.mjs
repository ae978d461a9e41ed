// Small helpers for driving and photographing screens of the real window.

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import * as looks from './looks.mjs';
import { sleep } from './webdriver.mjs';

export { byText as findByText, pressText as clickByText, present, textOf, waitForCss, waitGone } from './dom.mjs';

export async function pressKey(s, key) {
  await s.cmd('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  });
  await s.cmd('DELETE', '/actions');
}

export const ESCAPE = '\uE00C';

export async function resize(s, width, height) {
  await s.cmd('POST', '/window/rect', { width, height });
  await s.waitFor(
    () => s.execute('return window.innerWidth === arguments[0] && window.innerHeight === arguments[1]', width, height),
    `a ${width}x${height} window`,
  );
  // let resize handlers run and the layout settle
  await sleep(150);
}

// Both looks for screenshots; these screens keep the native controls' colour scheme.
export const setLook = (s, look) => looks.setLook(s, look, { colorScheme: false });
// NAME-night and NAME-day, then back to night. Waits first for entrances to finish.
export const shots = (app, name) => looks.shots(app, name, { settle: 450, colorScheme: false });

// The window's real pixels at the given [x, y] points (window coordinates), as [r, g, b];
// `size` is the captured window's [width, height].
export function pixelsAt(app, points) {
  const file = join(app.home.dir, 'pixels.png');
  execFileSync('import', ['-window', app.windowId(), file]);
  const out = execFileSync(
    '/usr/bin/python3',
    [
      '-c',
      `import sys, json
from PIL import Image
img = Image.open(sys.argv[1]).convert('RGB')
print(json.dumps({'size': img.size, 'px': [img.getpixel((int(x), int(y))) for x, y in json.loads(sys.argv[2])]}))`,
      file,
      JSON.stringify(points),
    ],
    { encoding: 'utf8' },
  );
  return JSON.parse(out);
}
