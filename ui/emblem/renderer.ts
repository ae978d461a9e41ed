// Procedural product emblem: a turning crystal prism that splits a beam into coloured rays,
// drawn on a 2D canvas with plain vector arithmetic and painter's-order faces.

export type EmblemKind = 'prism';
export type EmblemState = 'lumeting' | 'lumeted' | 'verified';

export interface EmblemOptions {
  kind: EmblemKind;
  size: number;
  state?: EmblemState;
  dpr?: number;
  still?: boolean;
}

export interface EmblemHandle {
  setState(state: EmblemState): void;
  destroy(): void;
  readonly animating: boolean;
}

export interface EmblemRenderer {
  ctx: CanvasRenderingContext2D;
  size: number;
  ratio: number;
  kind: EmblemKind;
  state: EmblemState;
  still: boolean;
  prevState: EmblemState;
  stateStart: number;
}

// ---- vectors ----

type Vec = { x: number; y: number; z: number };

const vec = (x: number, y: number, z: number): Vec => ({ x, y, z });
const sub = (a: Vec, b: Vec): Vec => vec(a.x - b.x, a.y - b.y, a.z - b.z);
const dot = (a: Vec, b: Vec): number => a.x * b.x + a.y * b.y + a.z * b.z;
const cross = (a: Vec, b: Vec): Vec =>
  vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
const scale = (a: Vec, k: number): Vec => vec(a.x * k, a.y * k, a.z * k);
function normalize(a: Vec): Vec {
  const len = Math.hypot(a.x, a.y, a.z);
  return len > 0 ? scale(a, 1 / len) : a;
}

// Remainder that stays in [0, b) for negative a too.
const mod = (a: number, b: number): number => ((a % b) + b) % b;

// ---- geometry ----

const CAMERA = 5;
const CX = 0.5;
const CY = 0.49;
const MARGIN = 0.07;
const FAR = MARGIN + 0.86;
const SMALL_BELOW = 56;
const STILL_UP_TO = 32;
const CYCLE = 3.2;
const BUILD_PART = 0.72;
const STILL_T0 = 1.3;
const STILL_STEP = 0.016;
const STILL_FRAMES = 14;

const LIGHT = normalize(vec(-0.5, 0.75, 0.85));
const HALF = normalize(vec(LIGHT.x, LIGHT.y, LIGHT.z + 1));

// Upper ring (0–5), lower ring (6–11), top apex (12), bottom apex (13).
const POINTS: Vec[] = (() => {
  const ring = (y: number) =>
    Array.from({ length: 6 }, (_, k) => {
      const a = (k * Math.PI) / 3 + Math.PI / 6;
      return vec(0.62 * Math.cos(a), y, 0.62 * Math.sin(a));
    });
  return [...ring(0.4), ...ring(-0.4), vec(0, 1.16, 0), vec(0, -1.16, 0)];
})();

const TOP = 12;
const BOTTOM = 13;

// Per step: side quad, top triangle, bottom triangle.
const FACES: number[][] = Array.from({ length: 6 }, (_, k) => {
  const m = (k + 1) % 6;
  return [
    [k, m, 6 + m, 6 + k],
    [TOP, m, k],
    [BOTTOM, 6 + k, 6 + m],
  ];
}).flat();

function turn(p: Vec, yaw: number, pitch: number): Vec {
  const x1 = p.x * Math.cos(yaw) + p.z * Math.sin(yaw);
  const z1 = -p.x * Math.sin(yaw) + p.z * Math.cos(yaw);
  const y2 = p.y * Math.cos(pitch) - z1 * Math.sin(pitch);
  const z2 = p.y * Math.sin(pitch) + z1 * Math.cos(pitch);
  return vec(x1, y2, z2);
}

type Point2 = { x: number; y: number };

function project(p: Vec, size: number, s: number): Point2 {
  const f = CAMERA / (CAMERA - p.z);
  return { x: CX * size + p.x * s * f, y: CY * size - p.y * s * f };
}

interface Face {
  points: Point2[];
  normal: Vec;
  depth: number;
  facing: boolean;
}

// Faces turned for time t and scale s, farthest first.
function faceList(t: number, size: number, s: number): Face[] {
  const yaw = 0.42 * t + 0.6;
  const pitch = -0.34 + 0.07 * Math.sin(0.6 * t);
  const turned = POINTS.map((p) => turn(p, yaw, pitch));
  const faces = FACES.map((idx) => {
    const pts = idx.map((i) => turned[i]);
    const c = scale(
      pts.reduce((acc, p) => vec(acc.x + p.x, acc.y + p.y, acc.z + p.z), vec(0, 0, 0)),
      1 / pts.length,
    );
    let n = normalize(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])));
    if (dot(n, c) < 0) n = scale(n, -1);
    const facing = dot(n, vec(-c.x, -c.y, CAMERA - c.z)) > 0;
    return { points: pts.map((p) => project(p, size, s)), normal: n, depth: c.z, facing };
  });
  return faces.sort((a, b) => a.depth - b.depth);
}

// ---- drawing ----

function pixelRatio(dpr?: number): number {
  return Math.min(2, dpr || 1);
}

function sizeCanvas(canvas: HTMLCanvasElement, size: number, ratio: number): void {
  const px = Math.round(size * ratio);
  canvas.width = px;
  canvas.height = px;
}

function createRenderer(
  ctx: CanvasRenderingContext2D,
  size: number,
  ratio: number,
  kind: EmblemKind,
  state: EmblemState,
  still: boolean,
): EmblemRenderer {
  return { ctx, size, ratio, kind, state, still, prevState: state, stateStart: 0 };
}

// Build-up progress for this frame; a state change restarts it at t.
function buildProgress(r: EmblemRenderer, t: number): number {
  if (r.state !== r.prevState) {
    r.prevState = r.state;
    r.stateStart = t;
  }
  if (r.state !== 'lumeting') return 1;
  const p = mod(t - r.stateStart, CYCLE) / CYCLE;
  return 1 - (1 - Math.min(1, p / BUILD_PART)) ** 3;
}

function path(ctx: CanvasRenderingContext2D, points: Point2[]): void {
  ctx.beginPath();
  ctx.moveTo(points[0].x, points[0].y);
  for (const p of points.slice(1)) ctx.lineTo(p.x, p.y);
  ctx.closePath();
}

function disc(ctx: CanvasRenderingContext2D, x: number, y: number, radius: number): void {
  ctx.beginPath();
  ctx.arc(x, y, radius, 0, Math.PI * 2);
}

function line(ctx: CanvasRenderingContext2D, x0: number, y0: number, x1: number, y1: number): void {
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.stroke();
}

function drawLight(ctx: CanvasRenderingContext2D, size: number, b: number): void {
  const beam = ctx.createLinearGradient(MARGIN * size, 0, CX * size, 0);
  beam.addColorStop(0, 'rgba(216,244,255,0)');
  beam.addColorStop(1, `rgba(216,244,255,${b})`);
  ctx.strokeStyle = beam;
  ctx.lineWidth = 0.006 * size;
  line(ctx, MARGIN * size, (CY + 0.02) * size, CX * size, CY * size);

  [190, 215, 250, 285, 320].forEach((hue, k) => {
    const ray = ctx.createLinearGradient(CX * size, 0, FAR * size, 0);
    ray.addColorStop(0, `hsla(${hue},95%,72%,${0.9 * b})`);
    ray.addColorStop(1, `hsla(${hue},95%,72%,0)`);
    ctx.strokeStyle = ray;
    ctx.lineWidth = 0.0042 * size;
    line(ctx, CX * size, CY * size, FAR * size, (CY - 0.07 + 0.035 * k) * size);
  });
}

function drawFace(r: EmblemRenderer, face: Face, t: number, m: number, small: boolean): void {
  const { ctx, size, state } = r;
  const n = face.normal;
  const d = Math.max(0, dot(n, LIGHT));
  const h = Math.max(0, dot(n, HALF)) ** 26;
  const hue = 212 + 48 * Math.sin(2.2 * n.x + 1.4 * n.y + 0.8 * n.z + 0.25 * t);
  const l = 20 + 48 * d + 34 * h;
  const a = (face.facing ? 0.8 : 0.3) * (state === 'lumeting' ? Math.min(1, 1.3 * m) : 1);
  const [p0, , p2] = face.points;

  const fill = ctx.createLinearGradient(p0.x, p0.y, p2.x, p2.y);
  fill.addColorStop(0, `hsla(${hue},72%,${l}%,${a})`);
  fill.addColorStop(1, `hsla(${hue + 70 * h + 30},72%,${Math.min(92, l + 14)}%,${a})`);
  path(ctx, face.points);
  ctx.fillStyle = fill;
  ctx.fill();

  if (!face.facing && small) return;
  ctx.lineJoin = 'round';
  ctx.lineWidth = Math.max(0.6, 0.004 * size);
  if (face.facing && state === 'verified') {
    ctx.strokeStyle = `rgba(90,213,204,${0.45 + 0.4 * Math.sin(3 * t) ** 2})`;
  } else {
    const q = face.facing ? 0.16 + 0.55 * h + 0.18 * d : 0.08;
    ctx.strokeStyle = `rgba(232,244,255,${q})`;
  }
  ctx.stroke();
}

function drawCore(r: EmblemRenderer, s: number, t: number, m: number): void {
  const { ctx, size, state } = r;
  const x = CX * size;
  const y = CY * size;
  const radius = 0.55 * s * (1 + 0.13 * Math.sin(1.6 * t));
  const core = ctx.createRadialGradient(x, y, 0, x, y, radius);
  core.addColorStop(0, state === 'verified' ? '#E9FFFC' : '#FFFFFF');
  core.addColorStop(0.35, state === 'verified' ? '#1FBFB8' : '#9BE7FF');
  core.addColorStop(1, 'rgba(51,70,211,0)');
  ctx.fillStyle = core;
  ctx.globalAlpha = state === 'lumeting' ? 0.4 + 0.6 * m : 1;
  disc(ctx, x, y, radius);
  ctx.fill();
  ctx.globalAlpha = 1;
}

function drawParticles(ctx: CanvasRenderingContext2D, size: number, t: number): void {
  for (let i = 0; i < 16; i++) {
    const p = mod(0.45 * t + i / 16, 1);
    const angle = 2.39996 * i;
    const e = 1 - (1 - p) ** 2;
    const dist = 0.5 * size * (1 - e);
    ctx.fillStyle = `hsla(${190 + 9 * i},95%,78%,${1 - 0.6 * p})`;
    disc(
      ctx,
      CX * size + dist * Math.cos(angle),
      CY * size + dist * Math.sin(angle),
      0.007 * size * (1.4 - p),
    );
    ctx.fill();
  }
}

function drawRings(ctx: CanvasRenderingContext2D, size: number, s: number, t: number): void {
  for (let r = 0; r < 2; r++) {
    const p = mod(0.6 * t + 0.5 * r, 1);
    ctx.strokeStyle = `rgba(31,191,184,${0.75 * (1 - p)})`;
    ctx.lineWidth = Math.max(1, 0.007 * size);
    disc(ctx, CX * size, CY * size, s * (0.5 + 1.5 * p));
    ctx.stroke();
  }
}

const SPARKLES: [number, number][] = [
  [0.24, 0.3],
  [0.78, 0.26],
  [0.72, 0.74],
  [0.3, 0.7],
  [0.62, 0.18],
  [0.2, 0.52],
];

function drawSparkles(ctx: CanvasRenderingContext2D, size: number, t: number): void {
  SPARKLES.forEach(([fx, fy], j) => {
    const s = Math.max(0, Math.sin(1.3 * t + 1.7 * j));
    if (s < 0.2) return;
    const x = fx * size;
    const y = fy * size;
    const k = 0.012 * size * s;
    ctx.fillStyle = `rgba(230,245,255,${0.8 * s})`;
    path(ctx, [
      { x, y: y - k },
      { x: x + 0.25 * k, y },
      { x, y: y + k },
      { x: x - 0.25 * k, y },
    ]);
    ctx.fill();
    path(ctx, [
      { x: x - k, y },
      { x, y: y + 0.25 * k },
      { x: x + k, y },
      { x, y: y - 0.25 * k },
    ]);
    ctx.fill();
  });
}

// Floor glow around (0.5, 0.8) with radius 0.34. It fades in its own colour (a fade towards
// transparent black greys it on a light page) and is gone 0.2 from its centre, where the
// canvas ends, so neither the bottom edge nor the top of its rectangle cuts it off.
const GLOW_Y = 0.8;
const GLOW_RADIUS = 0.34;
const GLOW_GONE = (1 - GLOW_Y) / GLOW_RADIUS;

function floorGlow(ctx: CanvasRenderingContext2D, size: number, state: EmblemState): CanvasGradient {
  const [rgb, alpha, first] =
    state === 'verified' ? ['31,191,184', 0.4, 'rgba(31,191,184,.4)'] : ['111,134,255', 0.42, 'rgba(111,134,255,.42)'];
  const glow = ctx.createRadialGradient(0.5 * size, GLOW_Y * size, 0, 0.5 * size, GLOW_Y * size, GLOW_RADIUS * size);
  glow.addColorStop(0, first);
  for (const u of [0.25, 0.5, 0.75, 1]) {
    glow.addColorStop(u * GLOW_GONE, `rgba(${rgb},${Number((alpha * (1 - u) ** 2).toFixed(4))})`);
  }
  glow.addColorStop(1, `rgba(${rgb},0)`);
  return glow;
}

// One frame at time t (seconds).
export function drawPrism(r: EmblemRenderer, t: number): void {
  const { ctx, size, state } = r;
  const m = buildProgress(r, t);
  const small = size < SMALL_BELOW;

  ctx.setTransform(r.ratio, 0, 0, r.ratio, 0, 0);
  ctx.clearRect(0, 0, size, size);
  ctx.save();

  ctx.fillStyle = floorGlow(ctx, size, state);
  ctx.fillRect(0, 0.55 * size, size, 0.45 * size);

  if (!small) drawLight(ctx, size, state === 'lumeting' ? 0.55 + 0.35 * m : 0.32);

  const s = 0.27 * size * (0.25 + 0.75 * m);
  const faces = faceList(t, size, s);
  for (const face of faces) if (!face.facing) drawFace(r, face, t, m, small);
  drawCore(r, s, t, m);
  for (const face of faces) if (face.facing) drawFace(r, face, t, m, small);

  if (state === 'lumeting' && !small) drawParticles(ctx, size, t);
  if (state === 'verified') drawRings(ctx, size, s, t);
  if (!small) drawSparkles(ctx, size, t);

  ctx.restore();
}

function drawStillFrames(r: EmblemRenderer): void {
  for (let k = 0; k < STILL_FRAMES; k++) drawPrism(r, STILL_T0 + STILL_STEP * k);
}

// ---- entry points ----

export function renderStill(
  canvas: HTMLCanvasElement,
  kind: EmblemKind,
  size: number,
  state: EmblemState,
  dpr?: number,
): void {
  const ratio = pixelRatio(dpr);
  sizeCanvas(canvas, size, ratio);
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  drawStillFrames(createRenderer(ctx, size, ratio, kind, state, true));
}

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function startEmblem(canvas: HTMLCanvasElement, options: EmblemOptions): EmblemHandle {
  const { kind, size } = options;
  const ratio = pixelRatio(options.dpr);
  const still =
    !!options.still || prefersReducedMotion() || size <= STILL_UP_TO || typeof requestAnimationFrame !== 'function';

  sizeCanvas(canvas, size, ratio);
  const ctx = canvas.getContext('2d');
  if (!ctx) return { setState() {}, destroy() {}, animating: false };

  const r = createRenderer(ctx, size, ratio, kind, options.state ?? 'lumeted', still);
  drawPrism(r, STILL_T0);

  if (still) {
    return {
      setState(state) {
        r.state = state;
        drawStillFrames(r);
      },
      destroy() {},
      animating: false,
    };
  }

  const start = performance.now();
  let visible = true;
  let frameId = 0;
  let running = false;
  let destroyed = false;

  const canRun = () => !destroyed && visible && !document.hidden;

  const frame = () => {
    frameId = 0;
    drawPrism(r, Math.max(0, (performance.now() - start) / 1000));
    if (canRun()) frameId = requestAnimationFrame(frame);
    else running = false;
  };

  const kick = () => {
    if (running || !canRun()) return;
    running = true;
    frameId = requestAnimationFrame(frame);
  };

  const observer =
    typeof IntersectionObserver === 'function'
      ? new IntersectionObserver((entries) => {
          if (entries.length === 0) return;
          visible = entries[entries.length - 1].isIntersecting;
          kick();
        })
      : null;
  observer?.observe(canvas);
  document.addEventListener('visibilitychange', kick);
  kick();

  return {
    setState(state) {
      r.state = state;
    },
    destroy() {
      destroyed = true;
      if (frameId) cancelAnimationFrame(frameId);
      frameId = 0;
      running = false;
      observer?.disconnect();
      document.removeEventListener('visibilitychange', kick);
    },
    animating: true,
  };
}
