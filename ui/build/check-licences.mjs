// Checks the licence module of a front-end build: a chunk of its own that only the script
// imports, every production package (as npm itself lists them) and every library of
// native-libraries.json present, each with a declared licence and a licence text or a standard
// text, every text stored under its own digest.
//   node build/check-licences.mjs DIST_DIR [NPM]     (run in ui/)
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [distDir, npm = 'npm'] = process.argv.slice(2);
if (!distDir) {
  console.error('usage: check-licences.mjs DIST_DIR [NPM]');
  process.exit(2);
}
const uiDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const problems = [];
const problem = (text) => problems.push(text);

// The chunk: only the script names it, so it is fetched when the screen asks for it.
const assets = readdirSync(join(distDir, 'assets'));
const chunks = assets.filter((f) => /^third-party-licences-[A-Za-z0-9_-]{8}\.js$/.test(f));
if (chunks.length !== 1) {
  console.error(`check-licences: expected one assets/third-party-licences-<hash>.js in ${distDir}, found ${chunks.length}`);
  process.exit(1);
}
const chunk = chunks[0];
if (readFileSync(join(distDir, 'index.html'), 'utf8').includes(chunk)) problem(`index.html loads ${chunk} at start`);
const importers = assets.filter((f) => f.endsWith('.js') && f !== chunk && readFileSync(join(distDir, 'assets', f), 'utf8').includes(`import("./${chunk}")`));
if (importers.length === 0) problem(`no script imports ${chunk} dynamically`);

const mod = await import(pathToFileURL(join(distDir, 'assets', chunk)).href);
const members = ['g1', 'about', 'counts', 'packages', 'standard', 'unresolved', 'texts'];
for (const m of members) {
  if (mod[m] === undefined) problem(`the module lacks ${m}`);
  else if (mod.default?.[m] !== mod[m]) problem(`the default export's ${m} is not the exported ${m}`);
}
const { g1 = [], counts = {}, packages = [], standard = {}, unresolved = [], texts = {} } = mod;

for (const [id, text] of Object.entries(texts)) {
  if (typeof text !== 'string' || text.trim() === '') problem(`text ${id} is empty`);
  else if (createHash('sha256').update(text, 'utf8').digest('hex').slice(0, 16) !== id) problem(`text ${id} is not stored under its digest`);
}
const hasText = (id) => typeof texts[id] === 'string' && texts[id].trim() !== '';

const full = g1.filter((e) => e.full !== undefined);
if (full.length !== 2 || !full.every((e) => hasText(e.full))) problem('the introduction lacks its two full licence texts');

const ids = (expression) =>
  expression
    .replace(/[()]/g, ' ')
    .split(/\s+(?:OR|AND|WITH)\s+|\s+/)
    .filter(Boolean);
const label = (p) => `${p.eco} ${p.name} ${p.version}`;
for (const p of packages) {
  if (typeof p.licence !== 'string' || p.licence.trim() === '') problem(`${label(p)} has no licence`);
  if (!p.version) problem(`${label(p)} has no version`);
  for (const f of p.files ?? []) if (!hasText(f.text)) problem(`${label(p)}: ${f.file} has no text`);
  if ((p.files ?? []).length === 0 && !ids(p.licence ?? '').some((id) => standard[id] && hasText(standard[id].text))) {
    problem(`${label(p)} has neither a licence file nor a standard text`);
  }
}
for (const [id, s] of Object.entries(standard)) if (!hasText(s.text)) problem(`the standard ${id} text is missing`);
if (unresolved.length > 0) problem(`unresolved licences: ${unresolved.join(', ')}`);

// The production packages as npm lists them.
// npm ls also exits non-zero over extraneous packages; its tree is still complete then.
let listing;
try {
  listing = execFileSync(npm, ['ls', '--omit=dev', '--all', '--json'], { cwd: uiDir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
} catch (e) {
  if (!e.stdout) throw e;
  listing = e.stdout;
}
const tree = JSON.parse(listing);
const wanted = new Set();
(function walk(node) {
  for (const [name, dep] of Object.entries(node.dependencies ?? {})) {
    wanted.add(`${name}@${dep.version}`);
    walk(dep);
  }
})(tree);
const listed = new Set(packages.filter((p) => p.eco === 'npm').map((p) => `${p.name}@${p.version}`));
for (const w of wanted) if (!listed.has(w)) problem(`npm ${w} is missing`);
for (const l of listed) if (!wanted.has(l)) problem(`npm ${l} is listed but is no production package`);

const libraries = JSON.parse(readFileSync(join(uiDir, 'build', 'native-libraries.json'), 'utf8')).libraries;
for (const lib of libraries) {
  const found = packages.filter((p) => p.eco === 'native' && p.name === lib.name);
  if (found.length !== 1) problem(`native ${lib.name} appears ${found.length} times`);
}
const native = packages.filter((p) => p.eco === 'native').length;
if (native !== libraries.length) problem(`${native} native packages for ${libraries.length} listed libraries`);
if (packages.some((p) => p.eco !== 'native' && p.eco !== 'npm')) problem('a package has an unknown ecosystem');
if (counts.native !== native || counts.npm !== listed.size || counts.texts !== Object.keys(texts).length) {
  problem(`the counts ${JSON.stringify(counts)} do not match the lists`);
}

if (problems.length > 0) {
  for (const p of problems) console.error(`check-licences: ${p}`);
  process.exit(1);
}
console.log(`check-licences: ${chunk}: ${native} native and ${listed.size} npm packages, ${Object.keys(texts).length} texts`);
