import { act, render, screen } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { EmblemCanvas } from './EmblemCanvas';
import { BLANK_GIF, EmblemImage } from './EmblemImage';

import { drawPrism, renderStill, startEmblem, type EmblemRenderer, type EmblemState } from './renderer';

// ---- a 2D context that records what is drawn ----

type Op = { op: string; args: unknown[] };

class FakeGradient {
  stops: [number, string][] = [];
  constructor(
    readonly kind: 'linear' | 'radial',
    readonly args: number[],
  ) {}
  addColorStop(offset: number, colour: string) {
    this.stops.push([offset, colour]);
  }
}

const STYLE_PROPS = ['fillStyle', 'strokeStyle', 'globalAlpha', 'lineWidth', 'lineJoin'] as const;

class FakeContext {
  ops: Op[] = [];
  constructor() {
    for (const prop of STYLE_PROPS) {
      let value: unknown;
      Object.defineProperty(this, prop, {
        get: () => value,
        set: (v) => {
          value = v;
          this.ops.push({ op: prop, args: [v] });
        },
      });
    }
    const record =
      (op: string) =>
      (...args: unknown[]) => {
        this.ops.push({ op, args });
      };
    for (const op of ['setTransform', 'clearRect', 'save', 'restore', 'beginPath', 'moveTo', 'lineTo', 'closePath', 'arc', 'fill', 'stroke', 'fillRect']) {
      (this as unknown as Record<string, unknown>)[op] = record(op);
    }
  }
  createLinearGradient(...args: number[]) {
    const g = new FakeGradient('linear', args);
    this.ops.push({ op: 'createLinearGradient', args: [g] });
    return g;
  }
  createRadialGradient(...args: number[]) {
    const g = new FakeGradient('radial', args);
    this.ops.push({ op: 'createRadialGradient', args: [g] });
    return g;
  }
}

function fakeCanvas() {
  const ctx = new FakeContext();
  const canvas = { width: 300, height: 150, getContext: () => ctx } as unknown as HTMLCanvasElement;
  return { canvas, ctx };
}

// One frame = the ops from a setTransform up to the next one.
function frames(ctx: FakeContext): Op[][] {
  const out: Op[][] = [];
  for (const op of ctx.ops) {
    if (op.op === 'setTransform') out.push([]);
    out.at(-1)?.push(op);
  }
  return out;
}

const gradients = (frame: Op[]) => frame.filter((o) => o.op.startsWith('create')).map((o) => o.args[0] as FakeGradient);
const coreGradient = (frame: Op[]) =>
  gradients(frame).find((g) => g.kind === 'radial' && g.stops.some(([, c]) => c === '#FFFFFF' || c === '#E9FFFC'))!;
const coreRadius = (frame: Op[]) => coreGradient(frame).args[5];
const styles = (frame: Op[], prop: string) => frame.filter((o) => o.op === prop).map((o) => o.args[0]);
const styleStrings = (frame: Op[], prop: string) => styles(frame, prop).filter((v): v is string => typeof v === 'string');

// rgba/hsla alpha of a colour string.
const alphaOf = (colour: string) => Number(colour.replace(/\)$/, '').split(',').at(-1));

// Ring radii: arcs stroked (not filled) after them.
function strokedArcs(frame: Op[]): number[] {
  const radii: number[] = [];
  frame.forEach((o, i) => {
    if (o.op === 'arc' && frame[i + 1]?.op === 'stroke') radii.push(o.args[2] as number);
  });
  return radii;
}

// ---- fake page timing and observers ----

let now = 0;
let pending = new Map<number, FrameRequestCallback>();
let nextId = 1;
let hidden = false;
let reducedMotion = false;
const cancelled: number[] = [];

class FakeObserver {
  static all: FakeObserver[] = [];
  disconnected = false;
  observed: unknown[] = [];
  constructor(readonly callback: (entries: { isIntersecting: boolean }[]) => void) {
    FakeObserver.all.push(this);
  }
  observe(target: unknown) {
    this.observed.push(target);
  }
  disconnect() {
    this.disconnected = true;
  }
  report(...visible: boolean[]) {
    this.callback(visible.map((isIntersecting) => ({ isIntersecting })));
  }
}

// Advances the clock to `ms` and runs the frames asked for so far.
function runFrames(ms: number) {
  now = ms;
  const due = [...pending.values()];
  pending = new Map();
  for (const cb of due) cb(ms);
}

function setHidden(value: boolean) {
  hidden = value;
  document.dispatchEvent(new Event('visibilitychange'));
}

beforeEach(() => {
  now = 0;
  pending = new Map();
  nextId = 1;
  hidden = false;
  reducedMotion = false;
  cancelled.length = 0;
  FakeObserver.all = [];
  vi.spyOn(performance, 'now').mockImplementation(() => now);
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => {
    const id = nextId++;
    pending.set(id, cb);
    return id;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => {
    cancelled.push(id);
    pending.delete(id);
  });
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: reducedMotion && query === '(prefers-reduced-motion: reduce)' }));
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete (document as { hidden?: boolean }).hidden;
});

// ---- geometry, computed here straight from the formulas ----

function handTurned([x, y, z]: [number, number, number], t: number): [number, number, number] {
  const Y = 0.42 * t + 0.6;
  const X = -0.34 + 0.07 * Math.sin(0.6 * t);
  const x1 = x * Math.cos(Y) + z * Math.sin(Y);
  const z1 = -x * Math.sin(Y) + z * Math.cos(Y);
  return [x1, y * Math.cos(X) - z1 * Math.sin(X), y * Math.sin(X) + z1 * Math.cos(X)];
}

function handProjected(p: [number, number, number], t: number, size: number, s: number): [number, number] {
  const [x, y, z] = handTurned(p, t);
  const f = 5 / (5 - z);
  return [0.5 * size + x * s * f, 0.49 * size - y * s * f];
}

function renderer(ctx: FakeContext, size: number, state: EmblemState): EmblemRenderer {
  return {
    ctx: ctx as unknown as CanvasRenderingContext2D,
    size,
    ratio: 1,
    kind: 'prism',
    state,
    still: true,
    prevState: state,
    stateStart: 0,
  };
}

describe('drawPrism', () => {
  it('projects the apexes and ring points where the turn and perspective put them', () => {
    const ctx = new FakeContext();
    const t = 2.0;
    const size = 168;
    drawPrism(renderer(ctx, size, 'lumeted'), t);
    const points = ctx.ops.filter((o) => o.op === 'moveTo' || o.op === 'lineTo').map((o) => o.args as number[]);
    const a = Math.PI / 6;
    const cases: [string, [number, number, number]][] = [
      ['top apex', [0, 1.16, 0]],
      ['bottom apex', [0, -1.16, 0]],
      ['upper ring point 0', [0.62 * Math.cos(a), 0.4, 0.62 * Math.sin(a)]],
      ['lower ring point 3', [0.62 * Math.cos(Math.PI + a), -0.4, 0.62 * Math.sin(Math.PI + a)]],
    ];
    for (const [name, p] of cases) {
      const [x, y] = handProjected(p, t, size, 0.27 * size);
      const hit = points.some(([px, py]) => Math.abs(px - x) < 1e-9 && Math.abs(py - y) < 1e-9);
      expect(hit, name).toBe(true);
    }
  });

  it('paints far faces faintly, then the core, then the facing faces, each from far to near', () => {
    const ctx = new FakeContext();
    const t = 2.0;
    const size = 168;
    drawPrism(renderer(ctx, size, 'lumeted'), t);

    // The 14 points and 18 faces, turned, judged and sorted here by hand.
    const ring = (y: number) =>
      [0, 1, 2, 3, 4, 5].map((k): [number, number, number] => {
        const a = (k * Math.PI) / 3 + Math.PI / 6;
        return [0.62 * Math.cos(a), y, 0.62 * Math.sin(a)];
      });
    const pts = [...ring(0.4), ...ring(-0.4), [0, 1.16, 0], [0, -1.16, 0]] as [number, number, number][];
    const turned = pts.map((p) => handTurned(p, t));
    const faces = [0, 1, 2, 3, 4, 5].flatMap((k) => {
      const m = (k + 1) % 6;
      return [
        [k, m, 6 + m, 6 + k],
        [12, m, k],
        [13, 6 + k, 6 + m],
      ];
    });
    const expected = faces
      .map((f) => {
        const q = f.map((i) => turned[i]);
        const c = [0, 1, 2].map((j) => q.reduce((sum, p) => sum + p[j], 0) / q.length);
        const u = [0, 1, 2].map((j) => q[1][j] - q[0][j]);
        const v = [0, 1, 2].map((j) => q[2][j] - q[0][j]);
        let n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
        if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] < 0) n = n.map((x) => -x);
        const facing = -n[0] * c[0] - n[1] * c[1] + n[2] * (5 - c[2]) > 0;
        return { from: handProjected(pts[f[0]], t, size, 0.27 * size), to: handProjected(pts[f[2]], t, size, 0.27 * size), depth: c[2], facing };
      })
      .sort((a, b) => a.depth - b.depth);
    const order = [...expected.filter((f) => !f.facing), ...expected.filter((f) => f.facing)];
    expect(order.filter((f) => f.facing).length).toBeGreaterThan(0);
    expect(order.filter((f) => !f.facing).length).toBeGreaterThan(0);

    // Face fills are the only gradients at saturation 72 %, running from point 0 to point 2.
    const faceFills = ctx.ops.filter(
      (o) => o.op === 'createLinearGradient' && /^hsla\([^,]+,72%,/.test((o.args[0] as FakeGradient).stops[0][1]),
    );
    const drawn = faceFills.map((o) => o.args[0] as FakeGradient);
    expect(drawn.map((g) => g.args)).toEqual(
      order.map((f) => [...f.from, ...f.to].map((x) => expect.closeTo(x, 9))),
    );
    expect(drawn.map((g) => alphaOf(g.stops[0][1]))).toEqual(order.map((f) => (f.facing ? 0.8 : 0.3)));

    const coreAt = ctx.ops.findIndex((o) => o.op === 'createRadialGradient' && o.args[0] === coreGradient(ctx.ops));
    const firstFront = order.findIndex((f) => f.facing);
    expect(ctx.ops.indexOf(faceFills[firstFront - 1])).toBeLessThan(coreAt);
    expect(ctx.ops.indexOf(faceFills[firstFront])).toBeGreaterThan(coreAt);
  });

  it.each([
    [55, false],
    [56, true],
  ])('at %i px draws the beam, rays, particles, sparkles and far outlines: %s', (size, drawn) => {
    const ctx = new FakeContext();
    drawPrism(renderer(ctx, size, 'lumeting'), 1.3);
    const stops = gradients(ctx.ops).flatMap((g) => g.stops.map(([, c]) => c));
    const fills = styleStrings(ctx.ops, 'fillStyle');
    const strokes = styleStrings(ctx.ops, 'strokeStyle');
    expect(stops.includes('rgba(216,244,255,0)'), 'beam').toBe(drawn);
    expect(stops.filter((c) => /^hsla\(\d+,95%,72%/.test(c)).length, 'rays').toBe(drawn ? 10 : 0);
    expect(fills.filter((c) => /^hsla\(\d+,95%,78%/.test(c)).length, 'particles').toBe(drawn ? 16 : 0);
    expect(fills.some((c) => c.startsWith('rgba(230,245,255,')), 'sparkles').toBe(drawn);
    expect(strokes.includes('rgba(232,244,255,0.08)'), 'far outlines').toBe(drawn);
    // The floor glow and the facing outlines are there at every size.
    expect(stops).toContain('rgba(111,134,255,.42)');
    expect(strokes.some((c) => c.startsWith('rgba(232,244,255,') && alphaOf(c) > 0.08)).toBe(true);
  });

  it.each([
    ['lumeted', '111,134,255', 0.42],
    ['verified', '31,191,184', 0.4],
  ] as const)('the %s floor glow fades out in its own colour before the canvas edge', (state, rgb, alpha) => {
    const size = 132;
    const ctx = new FakeContext();
    drawPrism(renderer(ctx, size, state), 1.3);
    const glow = gradients(ctx.ops).find((g) => g.kind === 'radial')!;
    expect(glow.args).toEqual([0.5 * size, 0.8 * size, 0, 0.5 * size, 0.8 * size, 0.34 * size]);
    const rect = ctx.ops.find((o) => o.op === 'fillRect')!.args as number[];
    expect(rect.map((x) => x / size)).toEqual([0, 0.55, 1, expect.closeTo(0.45, 9)]);
    // every stop in the glow's own colour (no grey from a black end), never brighter outwards
    expect(glow.stops.every(([, c]) => c.startsWith(`rgba(${rgb},`))).toBe(true);
    const alphas = glow.stops.map(([, c]) => alphaOf(c));
    expect(alphas[0]).toBe(alpha);
    expect(alphas.every((a, i) => i === 0 || a <= alphas[i - 1])).toBe(true);
    // gone (in pixels) no farther from the centre than the nearest edge it meets: the canvas
    // bottom 0.2 below it; the rectangle's top is 0.25 above
    const goneAt = glow.stops.find(([, c]) => alphaOf(c) === 0)![0] * 0.34 * size;
    expect(goneAt).toBeLessThanOrEqual(0.2 * size + 1e-9);
    expect(alphas.slice(0, -1).some((a) => a > 0 && a < alpha)).toBe(true);
  });
});

describe('startEmblem animation', () => {
  it('builds up from a quarter scale over 72 % of a 3.2 s cycle after switching to lumeting', () => {
    const size = 132;
    const { canvas, ctx } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', size, state: 'lumeted', dpr: 1 });
    expect(handle.animating).toBe(true);
    const scaleAt = (ms: number) => {
      runFrames(ms);
      const frame = frames(ctx).at(-1)!;
      const t = ms / 1000;
      return coreRadius(frame) / (0.55 * 0.27 * size * (1 + 0.13 * Math.sin(1.6 * t)));
    };
    expect(scaleAt(1000)).toBeCloseTo(1, 9);
    handle.setState('lumeting');
    const T = 2000;
    const ease = (dt: number) => 0.25 + 0.75 * (1 - (1 - Math.min(1, dt / 3.2 / 0.72)) ** 3);
    const cases: [number, number][] = [
      [0, 0.25],
      [1000, ease(1)],
      [2304, 1],
      [3100, 1],
      [3200, 0.25],
      [4200, ease(1)],
    ];
    for (const [dt, expected] of cases) expect(scaleAt(T + dt), `T + ${dt} ms`).toBeCloseTo(expected, 9);
    // Leaving lumeting shows the full prism at once.
    handle.setState('lumeted');
    expect(scaleAt(T + 4300)).toBeCloseTo(1, 9);
    handle.destroy();
  });

  it('stops asking for frames while hidden or off screen and resumes at the elapsed phase', () => {
    const { canvas, ctx } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', size: 132, dpr: 1 });
    const observer = FakeObserver.all[0];
    expect(observer.observed).toEqual([canvas]);
    runFrames(16);
    runFrames(32);
    expect(pending.size).toBe(1);

    setHidden(true);
    runFrames(48); // the frame already asked for is the last one
    expect(pending.size).toBe(0);
    const drawn = frames(ctx).length;
    runFrames(9000);
    expect(frames(ctx).length).toBe(drawn);

    setHidden(false);
    expect(pending.size).toBe(1);
    runFrames(10000);
    const t = 10;
    expect(coreRadius(frames(ctx).at(-1)!)).toBeCloseTo(0.55 * 0.27 * 132 * (1 + 0.13 * Math.sin(1.6 * t)), 9);

    // The last entry of a report decides.
    observer.report(true, false);
    runFrames(10016);
    expect(pending.size).toBe(0);
    observer.report(false, true);
    expect(pending.size).toBe(1);
    // A report while running asks for no second frame.
    observer.report(true);
    setHidden(false);
    expect(pending.size).toBe(1);
    handle.destroy();
  });

  it('destroy cancels the pending frame, disconnects the observer and ignores page visibility', () => {
    const { canvas } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', size: 120, dpr: 1 });
    const [id] = pending.keys();
    handle.destroy();
    expect(cancelled).toEqual([id]);
    expect(pending.size).toBe(0);
    expect(FakeObserver.all[0].disconnected).toBe(true);
    setHidden(true);
    setHidden(false);
    expect(pending.size).toBe(0);
  });

  it.each([
    [168, 3, 336, 2],
    [168, undefined, 168, 1],
    [45, 1.5, 68, 1.5],
    [120, 0, 120, 1],
  ])('sizes a %i px emblem at dpr %s to %i device pixels and scales every frame by %s', (size, dpr, px, ratio) => {
    const { canvas, ctx } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', size, dpr });
    expect([canvas.width, canvas.height]).toEqual([px, px]);
    runFrames(16);
    runFrames(32);
    const all = frames(ctx);
    expect(all).toHaveLength(3);
    for (const frame of all) {
      expect(frame[0].args).toEqual([ratio, 0, 0, ratio, 0, 0]);
      expect(frame[1]).toEqual({ op: 'clearRect', args: [0, 0, size, size] });
    }
    expect(ctx.ops.filter((o) => o.op === 'clearRect')).toHaveLength(all.length);
    handle.destroy();
  });
});

describe('still emblems', () => {
  it.each([
    ['32 px with animation asked for', { size: 32 }, () => {}],
    ['reduced motion', { size: 132 }, () => (reducedMotion = true)],
    ['the still option', { size: 132, still: true }, () => {}],
    ['no animation-frame timing', { size: 132 }, () => vi.stubGlobal('requestAnimationFrame', undefined)],
  ])('%s draws one frame at t = 1.3 and never animates', (_, opts, setup) => {
    setup();
    const { canvas, ctx } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', state: 'lumeted', ...opts });
    expect(handle.animating).toBe(false);
    expect(pending.size).toBe(0);
    expect(FakeObserver.all).toHaveLength(0);
    const all = frames(ctx);
    expect(all).toHaveLength(1);
    const r = coreRadius(all[0]);
    expect(r).toBeCloseTo(0.55 * 0.27 * opts.size * (1 + 0.13 * Math.sin(1.6 * 1.3)), 9);
    handle.destroy();
  });

  it('a 33 px emblem animates', () => {
    const { canvas } = fakeCanvas();
    expect(startEmblem(canvas, { kind: 'prism', size: 33 }).animating).toBe(true);
  });

  it('setState redraws 14 frames; the last is frozen at t = 1.508 with the teal core and rings', () => {
    reducedMotion = true;
    const size = 132;
    const { canvas, ctx } = fakeCanvas();
    const handle = startEmblem(canvas, { kind: 'prism', size, state: 'lumeted', dpr: 2 });
    handle.setState('verified');
    const all = frames(ctx);
    expect(all).toHaveLength(15);
    const last = all.at(-1)!;
    const t = 1.508;
    const S = 0.27 * size;

    const core = coreGradient(last);
    expect(core.stops).toEqual([
      [0, '#E9FFFC'],
      [0.35, '#1FBFB8'],
      [1, 'rgba(51,70,211,0)'],
    ]);
    expect(core.args[5]).toBeCloseTo(0.55 * S * (1 + 0.13 * Math.sin(1.6 * t)), 9);

    const ringP = [0, 1].map((r) => (0.6 * t + 0.5 * r) % 1);
    expect(strokedArcs(last)).toEqual(ringP.map((p) => expect.closeTo(S * (0.5 + 1.5 * p), 9)));
    const ringColours = styleStrings(last, 'strokeStyle').filter((c) => c.startsWith('rgba(31,191,184,'));
    expect(ringColours.map(alphaOf)).toEqual(ringP.map((p) => expect.closeTo(0.75 * (1 - p), 9)));

    expect(gradients(last).some((g) => g.stops[0][1] === 'rgba(31,191,184,.4)')).toBe(true);
    const q = 0.45 + 0.4 * Math.sin(3 * t) ** 2;
    expect(styleStrings(last, 'strokeStyle').filter((c) => c.startsWith('rgba(90,213,204,')).map(alphaOf)).toEqual(
      expect.arrayContaining([expect.closeTo(q, 9)]),
    );
    // The still frames before it ran from 1.3 in steps of 0.016.
    all.slice(1).forEach((frame, k) => {
      const tk = 1.3 + 0.016 * k;
      expect(coreRadius(frame)).toBeCloseTo(0.55 * S * (1 + 0.13 * Math.sin(1.6 * tk)), 9);
    });
  });

  it('renderStill sizes the canvas and leaves the last of 14 frames', () => {
    const { canvas, ctx } = fakeCanvas();
    renderStill(canvas, 'prism', 168, 'lumeted', 3);
    expect([canvas.width, canvas.height]).toEqual([336, 336]);
    const all = frames(ctx);
    expect(all).toHaveLength(14);
    expect(all.every((f) => (f[0].args as number[])[0] === 2)).toBe(true);
    expect(coreRadius(all[13])).toBeCloseTo(0.55 * 0.27 * 168 * (1 + 0.13 * Math.sin(1.6 * 1.508)), 9);
    expect(coreGradient(all[13]).stops.slice(0, 2)).toEqual([
      [0, '#FFFFFF'],
      [0.35, '#9BE7FF'],
    ]);
  });
});

// ---- components, with the page's canvases backed by fake contexts ----

describe('components', () => {
  let contexts: Map<HTMLCanvasElement, FakeContext>;

  beforeEach(() => {
    contexts = new Map();
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
      if (!contexts.has(this)) contexts.set(this, new FakeContext());
      return contexts.get(this)! as never;
    } as never);
    vi.stubGlobal('devicePixelRatio', 3);
  });

  const canvasIn = (container: HTMLElement) => container.querySelector('canvas')!;

  it('EmblemCanvas under reduced motion shows a still frame and redraws it once per new state', () => {
    reducedMotion = true;
    const view = render(createElement(EmblemCanvas, { state: 'lumeted', size: 132 }));
    const canvas = canvasIn(view.container);
    expect(canvas.getAttribute('aria-hidden')).toBe('true');
    expect([canvas.style.width, canvas.style.height]).toEqual(['132px', '132px']);
    expect([canvas.width, canvas.height]).toEqual([264, 264]);
    const ctx = contexts.get(canvas)!;
    expect(frames(ctx)).toHaveLength(1);

    view.rerender(createElement(EmblemCanvas, { state: 'verified', size: 132 }));
    expect(frames(ctx)).toHaveLength(15);
    expect(coreGradient(frames(ctx).at(-1)!).stops[0]).toEqual([0, '#E9FFFC']);
    view.rerender(createElement(EmblemCanvas, { state: 'verified', size: 132 }));
    expect(frames(ctx)).toHaveLength(15);
  });

  it('EmblemCanvas restarts only for a new size, keeps the current state, and stops on unmount', () => {
    const view = render(createElement(EmblemCanvas, { state: 'lumeted', size: 120 }));
    const canvas = canvasIn(view.container);
    const ctx = contexts.get(canvas)!;
    expect(FakeObserver.all).toHaveLength(1);

    view.rerender(createElement(EmblemCanvas, { state: 'lumeting', size: 120 }));
    expect(FakeObserver.all).toHaveLength(1);
    act(() => runFrames(16));
    expect(styleStrings(frames(ctx).at(-1)!, 'fillStyle').some((c) => c.includes(',95%,78%,'))).toBe(true);

    view.rerender(createElement(EmblemCanvas, { state: 'verified', size: 132 }));
    expect(FakeObserver.all).toHaveLength(2);
    expect(FakeObserver.all[0].disconnected).toBe(true);
    expect([canvas.width, canvas.height]).toEqual([264, 264]);
    expect(pending.size).toBe(1);
    act(() => runFrames(32));
    expect(coreGradient(frames(ctx).at(-1)!).stops[0]).toEqual([0, '#E9FFFC']);

    view.unmount();
    expect(FakeObserver.all[1].disconnected).toBe(true);
    expect(pending.size).toBe(0);
  });

  it('EmblemImage shows the still emblem as a PNG, redrawn for a new size', () => {
    const toDataURL = vi
      .spyOn(HTMLCanvasElement.prototype, 'toDataURL')
      .mockImplementation(function (this: HTMLCanvasElement, type?: string) {
        return `data:${type};base64,${this.width}x${this.height}`;
      });
    const view = render(createElement(EmblemImage, { size: 168, alt: 'Emblem', className: 'drop4-mark' }));
    const img = screen.getByRole('img', { name: 'Emblem' }) as HTMLImageElement;
    expect(img.className).toBe('pm drop4-mark');
    expect([img.getAttribute('width'), img.getAttribute('height')]).toEqual(['168', '168']);
    expect(img.getAttribute('draggable')).toBe('false');
    expect(img.getAttribute('src')).toBe('data:image/png;base64,336x336');

    view.rerender(createElement(EmblemImage, { size: 48, alt: 'Emblem' }));
    expect(img.className).toBe('pm');
    expect(img.getAttribute('src')).toBe('data:image/png;base64,96x96');
    expect(toDataURL).toHaveBeenCalledTimes(2);
  });

  it('EmblemImage keeps the transparent placeholder when the picture cannot be made', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(() => {
      throw new Error('no canvas');
    });
    render(createElement(EmblemImage, { size: 32, alt: '' }));
    expect(document.querySelector('img')!.getAttribute('src')).toBe(BLANK_GIF);
  });
});
