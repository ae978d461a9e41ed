// Generates the front end's licence module when the front end is built: the components that
// first-run setup downloads, the back end's libraries and fonts (native-libraries.json, with the
// versions and copyright files of the installed Debian packages) and the front end's production
// packages (ui/package.json through node_modules), each with its licence texts. Texts are stored
// once under the first 16 hex digits of their SHA-256. Reads only local files: no network.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, realpathSync, statSync } from 'node:fs';
import { basename, dirname, isAbsolute, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const LICENCE_MODULE_ID = 'virtual:third-party-licences';
// The base name of this id names the chunk: assets/third-party-licences-<hash>.js
const RESOLVED_ID = '\0kestrin/third-party-licences.js';

export const BACK_END = 'native';
export const FRONT_END = 'npm';

const here = dirname(fileURLToPath(import.meta.url));
const LICENCE_FILE = /^(licen[cs]e|copying)/i;
const COMMON_LICENCE = /\/usr\/share\/common-licenses\/[A-Za-z0-9._+-]+/g;
const SPDX_LIST = 'the SPDX License List';

class BuildError extends Error {}
const fail = (message) => {
  throw new BuildError(`licences: ${message}`);
};

// The identifiers of an SPDX expression, in order; exceptions after WITH count too.
export function licenceIds(expression) {
  return expression
    .replace(/[()]/g, ' ')
    .split(/\s+(?:OR|AND|WITH)\s+|\s+/)
    .filter((part) => part !== '');
}

function normalise(raw) {
  return raw.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
}

class TextStore {
  texts = new Map();
  add(text) {
    const id = createHash('sha256').update(text, 'utf8').digest('hex').slice(0, 16);
    const had = this.texts.get(id);
    if (had !== undefined && had !== text) fail(`two different texts share the id ${id}`);
    this.texts.set(id, text);
    return id;
  }
}

// A licence file's text, or null when it is missing or blank.
function readText(path) {
  if (!existsSync(path)) return null;
  const text = normalise(readFileSync(path, 'utf8'));
  return text.trim() === '' ? null : text;
}

// The C comment block of a source file that contains `phrase`, without its comment markers.
function commentText(path, phrase) {
  if (!existsSync(path)) return null;
  const source = normalise(readFileSync(path, 'utf8'));
  const at = source.indexOf(phrase);
  if (at < 0) return null;
  const start = source.lastIndexOf('/*', at);
  const end = source.indexOf('*/', at);
  if (start < 0 || end < 0) return null;
  const lines = source
    .slice(start + 2, end)
    .split('\n')
    .map((line) => line.replace(/^\s*\*+ ?/, '').trimEnd())
    .filter((line) => !/^\*+$/.test(line));
  while (lines.length > 0 && lines[0] === '') lines.shift();
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.length > 0 ? lines.join('\n') + '\n' : null;
}

const byName = (a, b) => {
  const x = a.name.toLowerCase();
  const y = b.name.toLowerCase();
  if (x !== y) return x < y ? -1 : 1;
  if (a.name !== b.name) return a.name < b.name ? -1 : 1;
  return a.version < b.version ? -1 : a.version > b.version ? 1 : 0;
};

// ---- front end: the production packages under node_modules

function declaredLicence(pkg) {
  if (typeof pkg.license === 'string' && pkg.license.trim() !== '') return pkg.license.trim();
  if (pkg.license && typeof pkg.license.type === 'string') return pkg.license.type;
  if (Array.isArray(pkg.licenses)) {
    const types = pkg.licenses.map((l) => (typeof l === 'string' ? l : l?.type)).filter(Boolean);
    if (types.length === 1) return types[0];
    if (types.length > 1) return `(${types.join(' OR ')})`;
  }
  return undefined;
}

function personName(p) {
  if (typeof p === 'string') return p.trim();
  return typeof p?.name === 'string' ? p.name.trim() : '';
}

function declaredAuthors(pkg) {
  const people = [pkg.author, ...(Array.isArray(pkg.contributors) ? pkg.contributors : [])];
  return people.map(personName).filter((name) => name !== '');
}

function declaredRepo(pkg) {
  if (typeof pkg.repository === 'string') return pkg.repository;
  return typeof pkg.repository?.url === 'string' ? pkg.repository.url : '';
}

// Node's lookup of `name` from a package folder: its own node_modules, then those above it,
// up to the front end's.
function findPackage(fromDir, name, uiDir) {
  for (let dir = fromDir; ; dir = dirname(dir)) {
    if (basename(dir) !== 'node_modules') {
      const candidate = join(dir, 'node_modules', name);
      if (existsSync(join(candidate, 'package.json'))) return candidate;
    }
    if (dir === uiDir || !dir.startsWith(uiDir + sep)) return null;
  }
}

function licenceFiles(dir) {
  return readdirSync(dir)
    .filter((name) => LICENCE_FILE.test(name) && statSync(join(dir, name)).isFile())
    .sort();
}

// What a package needs installed beside it, as npm counts its production tree: its
// dependencies and its peers (both required), its optional dependencies and optional peers.
function requirements(pkg) {
  const optionalPeer = (n) => pkg.peerDependenciesMeta?.[n]?.optional === true;
  return [
    ...Object.keys(pkg.dependencies ?? {}).map((n) => [n, false]),
    ...Object.keys(pkg.peerDependencies ?? {}).map((n) => [n, optionalPeer(n)]),
    ...Object.keys(pkg.optionalDependencies ?? {}).map((n) => [n, true]),
  ];
}

function frontEndPackages(uiDir, store) {
  const root = JSON.parse(readFileSync(join(uiDir, 'package.json'), 'utf8'));
  const lockPath = join(uiDir, 'package-lock.json');
  const lock = existsSync(lockPath) ? JSON.parse(readFileSync(lockPath, 'utf8')).packages ?? {} : {};
  const seen = new Set();
  const records = new Map();
  const queue = [{ from: uiDir, pkg: root }];
  while (queue.length > 0) {
    const { from, pkg: parent } = queue.shift();
    const by = parent.name;
    for (const [name, optionalDep] of requirements(parent)) {
      const dir = findPackage(from, name, uiDir);
      if (dir === null) {
        if (optionalDep) continue;
        fail(`${name} (needed by ${by}) is not installed under ${join(uiDir, 'node_modules')}; run npm ci in ui/`);
      }
      const real = realpathSync(dir);
      if (seen.has(real)) continue;
      seen.add(real);
      const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
      queue.push({ from: dir, pkg });
      const key = `${pkg.name}@${pkg.version}`;
      if (records.has(key)) continue;
      const files = [];
      for (const file of licenceFiles(dir)) {
        const text = readText(join(dir, file));
        if (text !== null) files.push({ file, text: store.add(text) });
      }
      const record = {
        eco: FRONT_END,
        name: pkg.name,
        version: pkg.version,
        licence: declaredLicence(pkg),
        repo: declaredRepo(pkg),
        files,
      };
      if (record.licence !== undefined && licenceIds(record.licence).includes('MPL-2.0')) {
        const lockKey = relative(uiDir, dir).split(sep).join('/');
        const tarball = pkg.name.replace(/^@[^/]+\//, '');
        record.source = lock[lockKey]?.resolved ?? `https://registry.npmjs.org/${pkg.name}/-/${tarball}-${pkg.version}.tgz`;
        const authors = declaredAuthors(pkg);
        if (authors.length > 0) record.authors = authors;
      }
      records.set(key, { record, ownFiles: true });
    }
  }
  return [...records.values()];
}

// ---- back end: the listed libraries

function installedDebianPackage(alternatives, runDpkg) {
  for (const name of alternatives.split('|').map((s) => s.trim()).filter(Boolean)) {
    let out;
    try {
      out = runDpkg(['-W', '-f=${Status}\t${Version}\t${Homepage}', name]);
    } catch {
      continue;
    }
    const [status, version, homepage] = out.split('\t');
    if (status?.endsWith(' installed') && version) return { name, version, homepage: homepage ?? '' };
  }
  return null;
}

function debianFiles(pkgName, store, readFile) {
  const copyright = `/usr/share/doc/${pkgName}/copyright`;
  const text = readFile(copyright);
  if (text === null) return [];
  const files = [{ file: copyright, text: store.add(text) }];
  // Copyright files point to the common licence texts instead of quoting them.
  const named = [...new Set((text.match(COMMON_LICENCE) ?? []).map((p) => p.replace(/\.+$/, '')))];
  for (const path of named) {
    const common = readFile(path);
    if (common !== null) files.push({ file: path, text: store.add(common) });
  }
  return files;
}

function backEndPackages(list, repoDir, store, runDpkg, readFile) {
  return list.libraries.map((lib) => {
    if (!lib.name || !lib.licence) fail(`an entry of the library list lacks its name or licence`);
    let record;
    let ownFiles = true;
    if (lib.debian) {
      const pkg = installedDebianPackage(lib.debian, runDpkg);
      if (pkg === null) fail(`${lib.name}: none of the Debian packages "${lib.debian}" is installed; run scripts/setup`);
      const files = debianFiles(pkg.name, store, readFile);
      if (files.length === 0) console.warn(`licences: ${lib.name}: /usr/share/doc/${pkg.name}/copyright is missing`);
      record = { eco: BACK_END, name: lib.name, version: pkg.version, licence: lib.licence, repo: pkg.homepage, files };
      ownFiles = false;
    } else {
      if (!lib.version) fail(`${lib.name}: the library list gives no version and no Debian package`);
      if (lib.versionFrom) {
        const path = resolve(repoDir, lib.versionFrom.path);
        const found = existsSync(path) ? new RegExp(lib.versionFrom.pattern).exec(readFileSync(path, 'utf8')) : null;
        if (!found) fail(`${lib.name}: no version found in ${path}; run scripts/setup`);
        if (found[1] !== lib.version) fail(`${lib.name}: the library list says ${lib.version}, ${path} says ${found[1]}`);
      }
      const files = [];
      for (const f of lib.files ?? []) {
        const path = isAbsolute(f.path) ? f.path : resolve(repoDir, f.path);
        const text = f.comment ? commentText(path, f.comment) : readFile(path);
        if (text === null) console.warn(`licences: ${lib.name}: no licence text in ${path}`);
        else files.push({ file: f.path, text: store.add(text) });
      }
      record = { eco: BACK_END, name: lib.name, version: lib.version, licence: lib.licence, repo: lib.repo ?? '', files };
    }
    if (licenceIds(lib.licence).includes('MPL-2.0')) {
      if (!lib.source) fail(`${lib.name} is under the MPL-2.0: the library list must give its source`);
      record.source = lib.source;
      if (Array.isArray(lib.authors) && lib.authors.length > 0) record.authors = lib.authors;
    }
    return { record, ownFiles };
  });
}

// ---- the downloaded components

function introduction(mitId, apacheId) {
  return [
    { heading: 'Components downloaded on first use' },
    {
      text:
        'Image check, first model: the Community Forensics ViT deepfake detector, by the authors of the Community Forensics research project, under the MIT License. ' +
        'It comes from the model its authors published; Kestrin converted it to ONNX and reduced it to int8 precision. ' +
        'The converted file is downloaded from Kestrin’s download server (downloads.kestrin.eu).',
      full: mitId,
    },
    {
      text:
        'Image check, second model: a SwinV2 AI-generated image detector, by the authors who published it, under the Apache License 2.0. ' +
        'It comes from the model its authors published; Kestrin converted it to ONNX and reduced it to int8 precision. ' +
        'The converted file is downloaded from Kestrin’s download server (downloads.kestrin.eu).',
      full: apacheId,
    },
    {
      text:
        'Audio check: a deepfake audio detector for 16 kHz speech, by the authors who published it, under the Apache License 2.0. ' +
        'It is the ONNX file of one fixed revision of its published repository, downloaded as published, without changes, from Kestrin’s download server (downloads.kestrin.eu).',
    },
    {
      text:
        'Media tool: FFmpeg 9.0.2, essentials build for Linux x86-64, by the FFmpeg developers, under the GNU General Public License version 3 or later (the build is configured with --enable-gpl --enable-version3). ' +
        'It is downloaded as published, without changes, from Kestrin’s download server (downloads.kestrin.eu/ffmpeg/releases/tag/9.0.2); its licence is installed beside it as LICENSE.txt, and SOURCE.txt names where its source code can be obtained (ffmpeg.org). ' +
        'It runs as a separate program and is not part of the application.',
    },
    { text: 'These components are provided by their authors without warranty.' },
    { heading: 'Libraries inside the app', libraries: true },
  ];
}

// ---- the module

function runDpkgQuery(args) {
  return execFileSync('dpkg-query', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

/**
 * The licence data. Options (all optional): uiDir, repoDir, listPath, textsDir, and for tests
 * runDpkg(args) → stdout and readFile(path) → text or null.
 */
export function generateLicences(options = {}) {
  const uiDir = resolve(options.uiDir ?? join(here, '..'));
  const repoDir = resolve(options.repoDir ?? join(uiDir, '..'));
  const listPath = options.listPath ?? join(here, 'native-libraries.json');
  const textsDir = options.textsDir ?? join(here, 'licence-texts');
  const runDpkg = options.runDpkg ?? runDpkgQuery;
  const readFile = options.readFile ?? readText;
  const store = new TextStore();

  const shipped = (id) => {
    const text = readText(join(textsDir, `${id}.txt`));
    return text === null ? null : store.add(text);
  };
  const mitId = shipped('MIT');
  const apacheId = shipped('Apache-2.0');
  if (mitId === null || apacheId === null) fail(`the MIT and Apache-2.0 texts are missing in ${textsDir}`);
  const g1 = introduction(mitId, apacheId);

  const list = JSON.parse(readFileSync(listPath, 'utf8'));
  const back = backEndPackages(list, repoDir, store, runDpkg, readFile).sort((a, b) => byName(a.record, b.record));
  const front = frontEndPackages(uiDir, store).sort((a, b) => byName(a.record, b.record));
  const entries = [...back, ...front];
  const packages = entries.map((e) => e.record);

  // Standard texts for the packages that ship no licence file: the first package in the list
  // whose own single file is under exactly that identifier, else the text shipped with this build.
  const standard = {};
  for (const p of packages) {
    if (p.files.length > 0 || p.licence === undefined) continue;
    for (const id of licenceIds(p.licence)) {
      if (standard[id]) continue;
      const donor = entries.find((e) => e.ownFiles && e.record.licence === id && e.record.files.length === 1);
      if (donor) {
        const d = donor.record;
        standard[id] = { from: `${d.eco} ${d.name} ${d.version}`, text: d.files[0].text };
      } else {
        const text = shipped(id);
        if (text !== null) standard[id] = { from: SPDX_LIST, text };
      }
    }
    if (!licenceIds(p.licence).some((id) => standard[id])) {
      fail(
        `${p.eco} ${p.name} ${p.version} ships no licence file and there is no standard text for "${p.licence}"; ` +
          `install its licence file or add ${join(textsDir, '<SPDX id>.txt')}`,
      );
    }
  }
  const unresolved = packages.filter((p) => p.licence === undefined).map((p) => `${p.eco} ${p.name} ${p.version}`);
  for (const p of packages) {
    if (p.licence === undefined) delete p.licence;
    if (p.files.length === 0 && p.licence === undefined) fail(`${p.eco} ${p.name} ${p.version} has neither a licence field nor a licence file`);
  }

  const count = (eco) => packages.filter((p) => p.eco === eco).length;
  return {
    g1,
    about:
      'The components of this application and their licence texts, generated when the application is built from the back end’s list of linked libraries and built-in fonts ' +
      '(ui/build/native-libraries.json, Linux x86-64 build, with the versions and copyright files of the installed Debian packages) and the front end’s production dependencies ' +
      '(ui/package.json and their dependencies); do not edit by hand.',
    counts: { [BACK_END]: count(BACK_END), [FRONT_END]: count(FRONT_END), texts: store.texts.size },
    packages,
    standard,
    unresolved,
    texts: Object.fromEntries(store.texts),
  };
}

const MEMBERS = ['g1', 'about', 'counts', 'packages', 'standard', 'unresolved', 'texts'];

export function renderModule(data) {
  const lines = ['// Generated by ui/build/licences.mjs when the front end is built. Do not edit.'];
  for (const name of MEMBERS) lines.push(`export const ${name} = ${JSON.stringify(data[name])};`);
  lines.push(`export default { ${MEMBERS.join(', ')} };`);
  return lines.join('\n') + '\n';
}

// The Vite plugin: `import('virtual:third-party-licences')` gets the generated module as a chunk of its own.
export function licencesPlugin(options = {}) {
  let source = null;
  return {
    name: 'kestrin-licences',
    resolveId(id) {
      return id === LICENCE_MODULE_ID ? RESOLVED_ID : null;
    },
    load(id) {
      if (id !== RESOLVED_ID) return null;
      source ??= renderModule(generateLicences(options));
      return source;
    },
  };
}
