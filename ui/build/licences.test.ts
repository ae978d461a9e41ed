// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { generateLicences, type LicenceOptions } from './licences.mjs';

interface Data {
  packages: { eco: string; name: string; version: string; licence?: string; repo: string; files: { file: string; text: string }[]; source?: string; authors?: string[] }[];
  standard: Record<string, { from: string; text: string }>;
  texts: Record<string, string>;
  counts: Record<string, number>;
  g1: { full?: string }[];
}

const MIT = 'MIT License\n\nCopyright (c) A\n';
let root: string;

function write(path: string, content: unknown) {
  const full = join(root, path);
  mkdirSync(dirname(full), { recursive: true });
  writeFileSync(full, typeof content === 'string' ? content : JSON.stringify(content));
}

// A front end whose package `app-a` needs `nested-b` (a copy of its own below it) and the peer
// `peer-c`; `mpl-d` is under the MPL-2.0.
beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  root = mkdtempSync(join(tmpdir(), 'licences-'));
  write('ui/package.json', { name: 'ui', dependencies: { 'app-a': '1', 'mpl-d': '1' } });
  write('ui/package-lock.json', { packages: { 'node_modules/mpl-d': { resolved: 'https://registry.example/mpl-d-4.0.0.tgz' } } });
  write('ui/node_modules/app-a/package.json', {
    name: 'app-a',
    version: '1.0.0',
    license: 'MIT',
    repository: { url: 'git+https://example.org/app-a.git' },
    dependencies: { 'nested-b': '2' },
    peerDependencies: { 'peer-c': '3' },
  });
  write('ui/node_modules/app-a/LICENSE', MIT);
  write('ui/node_modules/app-a/node_modules/nested-b/package.json', { name: 'nested-b', version: '2.0.0', license: '(MIT OR Apache-2.0)' });
  write('ui/node_modules/nested-b/package.json', { name: 'nested-b', version: '0.1.0', license: 'ISC' });
  write('ui/node_modules/peer-c/package.json', { name: 'peer-c', version: '3.0.0', licenses: [{ type: 'BSD-2-Clause' }] });
  write('ui/node_modules/peer-c/COPYING.txt', MIT.replace('\n', '\r\n'));
  write('ui/node_modules/mpl-d/package.json', { name: 'mpl-d', version: '4.0.0', license: 'MPL-2.0', author: { name: 'Ada' }, contributors: ['Grace <g@example.org>'] });
  write('ui/node_modules/mpl-d/LICENCE.md', 'Mozilla Public License 2.0\n');
  write('texts/MIT.txt', 'standard MIT\n');
  write('texts/Apache-2.0.txt', 'standard Apache\n');
});

afterEach(() => rmSync(root, { recursive: true, force: true }));

const copyright = 'Format: x\nLicense: LGPL-2.1\n see /usr/share/common-licenses/LGPL-2.1.\n';

function generate(libraries: unknown[], files: Record<string, string> = {}, installed: Record<string, string> = {}) {
  write('list.json', { libraries });
  const options: LicenceOptions = {
    uiDir: join(root, 'ui'),
    repoDir: root,
    listPath: join(root, 'list.json'),
    textsDir: join(root, 'texts'),
    runDpkg: ([, , name]) => {
      if (!(name in installed)) throw new Error('not installed');
      return `install ok installed\t${installed[name]}\thttps://home.example/${name}`;
    },
    readFile: (path) => files[path] ?? null,
  };
  return generateLicences(options) as Data;
}

describe('generateLicences', () => {
  test('lists the back end first, then the production packages found as Node finds them', () => {
    const data = generate(
      [
        { name: 'zlib', debian: 'zlib1g-new | zlib1g', licence: 'Zlib' },
        { name: 'Bundled', version: '9.9', licence: 'MIT', files: [] },
      ],
      { '/usr/share/doc/zlib1g/copyright': copyright, '/usr/share/common-licenses/LGPL-2.1': 'LGPL TEXT\n' },
      { zlib1g: '1:1.3' },
    );
    const text = (id: string) => data.texts[id];
    expect(data.packages.map((p) => `${p.eco} ${p.name} ${p.version} ${p.licence}`)).toEqual([
      'native Bundled 9.9 MIT',
      'native zlib 1:1.3 Zlib',
      'npm app-a 1.0.0 MIT',
      'npm mpl-d 4.0.0 MPL-2.0',
      'npm nested-b 2.0.0 (MIT OR Apache-2.0)',
      'npm peer-c 3.0.0 BSD-2-Clause',
    ]);
    const [bundled, zlib, a, d, b, c] = data.packages;
    expect(zlib.repo).toBe('https://home.example/zlib1g');
    // the copyright file, then the common licence it points to
    expect(zlib.files.map((f) => [f.file, text(f.text)])).toEqual([
      ['/usr/share/doc/zlib1g/copyright', copyright],
      ['/usr/share/common-licenses/LGPL-2.1', 'LGPL TEXT\n'],
    ]);
    // the same text after line-end normalisation is stored once
    expect(c.files).toEqual([{ file: 'COPYING.txt', text: a.files[0].text }]);
    expect(text(a.files[0].text)).toBe(MIT);
    expect(d.source).toBe('https://registry.example/mpl-d-4.0.0.tgz');
    expect(d.authors).toEqual(['Ada', 'Grace <g@example.org>']);
    expect(a.source).toBeUndefined();
    // packages without files get the standard text of a package's own single file, else the
    // one shipped with the build
    expect(bundled.files).toEqual([]);
    expect(b.files).toEqual([]);
    expect(data.standard).toEqual({
      MIT: { from: 'npm app-a 1.0.0', text: a.files[0].text },
      'Apache-2.0': { from: 'the SPDX License List', text: expect.any(String) },
    });
    expect(text(data.standard['Apache-2.0'].text)).toBe('standard Apache\n');
    expect(data.counts).toEqual({ native: 2, npm: 4, texts: Object.keys(data.texts).length });
    expect(data.g1.filter((e) => e.full).map((e) => text(e.full!))).toEqual(['standard MIT\n', 'standard Apache\n']);
  });

  test.each([
    [
      'a package without text and without a standard text',
      [{ name: 'zlib', debian: 'zlib1g', licence: 'Zlib' }],
      /native zlib 1\.3 ships no licence file and there is no standard text for "Zlib"/,
    ],
    ['a Debian package that is not installed', [{ name: 'curl', debian: 'libcurl4t64 | libcurl4', licence: 'curl' }], /curl: none of the Debian packages .* run scripts\/setup/],
    ['a fixed version that differs from the source', [{ name: 'S', version: '1', licence: 'MIT', versionFrom: { path: 'v.h', pattern: 'V (\\S+)' } }], /S: the library list says 1, .*v\.h says 2/],
  ])('fails the build on %s', (_, libraries, message) => {
    write('v.h', 'V 2\n');
    expect(() => generate(libraries, {}, { zlib1g: '1.3' })).toThrow(message);
  });

  test('fails the build when a production package is not installed', () => {
    rmSync(join(root, 'ui/node_modules/peer-c'), { recursive: true });
    expect(() => generate([])).toThrow(/peer-c \(needed by app-a\) is not installed/);
  });
});
