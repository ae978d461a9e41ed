// Real drags from another program (a small GTK drag source driven by xdotool) onto the window.

import { execFileSync, spawn } from 'node:child_process';
import { join } from 'node:path';

import { sleep } from './webdriver.mjs';

const DRAG_SOURCE = join(process.env.KESTRIN_E2E_TOOLS, 'kestrin-dragsource');
export const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

// Presses on the drag source's button and moves in steps to (toX, toY) inside the window.
export async function dragTo(toX, toY, release) {
  const [source] = xdotool('search', '--sync', '--onlyvisible', '--name', '^dragsource$').split('\n');
  const loc = xdotool('getwindowgeometry', '--shell', source);
  const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(loc)[1]);
  const fromX = num('X') + Math.floor(num('WIDTH') / 2);
  const fromY = num('Y') + Math.floor(num('HEIGHT') / 2);
  xdotool('mousemove', fromX, fromY);
  await sleep(100);
  xdotool('mousedown', 1);
  for (let i = 1; i <= 10; i++) {
    xdotool('mousemove', Math.round(fromX + ((toX - fromX) * i) / 10), Math.round(fromY + ((toY - fromY) * i) / 10));
    await sleep(50);
  }
  for (const d of [5, 10]) {
    await sleep(300);
    xdotool('mousemove', toX + d, toY + d);
  }
  await sleep(300);
  if (release) xdotool('mouseup', 1);
}

export function startSource(paths) {
  const proc = spawn(DRAG_SOURCE, ['20', '20', ...paths], { stdio: ['ignore', 'pipe', 'inherit'] });
  return proc;
}

export async function stopSource(proc) {
  if (proc.exitCode !== null) return;
  const exited = new Promise((r) => proc.once('exit', r));
  proc.kill('SIGTERM');
  await exited;
}

// Drops files on the element that `css` finds in the window, as a person would.
export async function dropOn(app, css, paths) {
  const r = await app.session.execute(
    'const b = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 };',
    css,
  );
  const g = app.geometry();
  const source = startSource(paths);
  try {
    await dragTo(Math.round(g.x + r.x), Math.round(g.y + r.y), true);
    await sleep(300);
  } finally {
    await stopSource(source);
  }
}
