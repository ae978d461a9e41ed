import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import type { LicenceLoader, LicenceModule, LicencePackage } from './licenceModule';
import { LicencesScreen } from './LicencesScreen';

// Each test gets its own loader around `importer`; the screen reaches it through `licences`.
const state = vi.hoisted(() => ({
  importer: (() => Promise.reject(new Error('no importer'))) as () => Promise<unknown>,
  loader: null as LicenceLoader | null,
}));

vi.mock('./licenceModule', async (importOriginal) => {
  const real = await importOriginal<typeof import('./licenceModule')>();
  return {
    ...real,
    licences: { load: () => state.loader!.load(), current: () => state.loader!.current() },
  };
});

beforeEach(async () => {
  const { createLicenceLoader } = await vi.importActual<typeof import('./licenceModule')>('./licenceModule');
  state.loader = createLicenceLoader(() => state.importer());
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const pkg = (over: Partial<LicencePackage>): LicencePackage => ({
  eco: 'npm',
  name: 'pkg',
  version: '1.0.0',
  licence: 'MIT',
  repo: '',
  files: [],
  ...over,
});

const fixture: LicenceModule = {
  g1: [
    { heading: 'Components downloaded on first use' },
    { text: 'First model, under the MIT License; not the Apache License 2.0.', full: 'mit' },
    { text: 'Second model, under the Apache License 2.0.', full: 'apache' },
    { text: 'Some other terms.', full: 'other' },
    { text: 'Provided without warranty.' },
    { heading: 'Libraries inside the app', libraries: true },
  ],
  about: 'generated',
  counts: { native: 1, npm: 5, texts: 4 },
  packages: [
    pkg({ eco: 'native', name: 'dual', licence: 'MIT OR Apache-2.0' }),
    pkg({ name: 'unicode-data', licence: 'Unicode-3.0' }),
    pkg({ name: 'own-files', files: [{ file: 'LICENSE', text: 'own' }, { file: 'COPYING', text: 'gone' }] }),
    pkg({ name: 'from-git', repo: 'git+https://example.org/a/from-git.git' }),
    pkg({ name: 'no-field', licence: undefined }),
    pkg({
      name: 'mpl-lib',
      version: '2.3.4',
      licence: 'MPL-2.0',
      source: 'https://example.org/mpl-lib-2.3.4.tgz',
      authors: ['Ada', 'Grace'],
      files: [{ file: 'LICENSE', text: 'own' }],
    }),
  ],
  standard: {
    MIT: { from: 'npm some-mit 1.0.0', text: 'mit' },
    'Apache-2.0': { from: 'npm some-apache 2.0.0', text: 'apache' },
  },
  unresolved: [],
  texts: { mit: 'MIT TEXT', apache: 'APACHE TEXT', own: 'OWN TEXT', other: 'OTHER TEXT' },
};

async function showLoaded(props: Parameters<typeof LicencesScreen>[0] = {}) {
  state.importer = async () => ({ default: fixture });
  const view = render(<LicencesScreen {...props} />);
  await screen.findByTestId('licence-list');
  return view;
}

const row = (name: string) =>
  screen.getAllByTestId('licence-package').find((r) => within(r).queryByText(name, { selector: '.lic4-name' }))!;

describe('loading', () => {
  test.each([
    ['outside the Help Centre', false],
    ['inside the Help Centre', true],
  ])('a failed load shows the title and the failure line only, %s', async (_, inHelp) => {
    state.importer = () => Promise.reject(new TypeError('Failed to fetch dynamically imported module'));
    const onBack = vi.fn();
    render(<LicencesScreen onBack={onBack} inHelp={inHelp} />);
    expect((await screen.findByRole('status')).textContent).toContain('The licence list could not be loaded.');
    const shown = screen.getByTestId('licences-screen');
    expect(within(shown).getByRole('heading', { level: 1 })!.textContent).toContain('Licences');
    expect(screen.queryByTestId('licence-list')).toBeNull();
    expect(screen.queryAllByRole('button').map((b) => b.textContent)).toEqual(inHelp ? [] : ['← Back']);
    if (!inHelp) {
      await userEvent.click(screen.getByRole('button', { name: /Back/ }));
      expect(onBack).toHaveBeenCalledTimes(1);
    }
  });

  test('the module is imported once per run; a later opening shows it at once', async () => {
    const importer = vi.fn(async () => ({ default: fixture }));
    state.importer = importer;
    const first = render(<LicencesScreen onBack={() => {}} />);
    await screen.findByTestId('licence-list');
    first.unmount();
    render(<LicencesScreen inHelp />);
    // no wait: the list is there on the first draw
    expect(screen.getAllByTestId('licence-package')).toHaveLength(fixture.packages.length);
    expect(importer).toHaveBeenCalledTimes(1);
  });
});

describe('document', () => {
  test('is English, lists the introduction and then every package in order', async () => {
    await showLoaded({ onBack: () => {} });
    const doc = screen.getByTestId('licence-list').parentElement!;
    expect(doc.getAttribute('lang')).toBe('en');
    expect(within(doc).getAllByRole('heading').map((h) => h.textContent)).toEqual([
      'Components downloaded on first use',
      'Libraries inside the app',
    ]);
    expect(screen.getAllByTestId('licence-package').map((r) => r.querySelector('.lic4-name')!.textContent)).toEqual(
      fixture.packages.map((p) => p.name),
    );
  });

  test('paragraphs with a full text offer a row named after the first licence they mention', async () => {
    await showLoaded();
    const rows = screen.getAllByRole('button', { name: /^(MIT License|Apache License 2\.0|Licence text)$/ });
    expect(rows.map((b) => b.textContent)).toEqual(['+MIT License', '+Apache License 2.0', '+Licence text']);
    expect(screen.queryByText('MIT TEXT')).toBeNull();
    await userEvent.click(rows[1]);
    expect(screen.getByText('APACHE TEXT').getAttribute('tabindex')).toBe('0');
    // the paragraph without a full text has no row under it
    expect(screen.getByText('Provided without warranty.').parentElement!.querySelector('button')).toBeNull();
  });
});

describe('package rows', () => {
  test('a closed row holds no text; opening builds it and closing drops it', async () => {
    await showLoaded();
    const r = row('own-files');
    const toggle = within(r).getByRole('button');
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(toggle.querySelector('.lic4-marker')!.textContent).toContain('+');
    expect(r.querySelector('pre')).toBeNull();
    await userEvent.click(toggle);
    expect(toggle.querySelector('.lic4-marker')!.textContent).toContain('–');
    expect(r.querySelectorAll('pre')).toHaveLength(2);
    await userEvent.click(toggle);
    expect(r.querySelector('pre')).toBeNull();
  });

  test.each([
    {
      name: 'dual',
      summary: 'MIT OR Apache-2.0',
      body: [
        'The package ships no licence file. Standard MIT text (as shipped by npm some-mit 1.0.0):',
        'MIT TEXT',
        'The package ships no licence file. Standard Apache-2.0 text (as shipped by npm some-apache 2.0.0):',
        'APACHE TEXT',
      ],
    },
    { name: 'unicode-data', summary: 'Unicode-3.0', body: [] },
    // its own files only, though a standard MIT text exists; a text id without a text is an empty block
    { name: 'own-files', summary: 'MIT', body: ['LICENSE', 'OWN TEXT', 'COPYING', ''] },
    {
      name: 'from-git',
      summary: 'MIT',
      body: [
        'Source: https://example.org/a/from-git',
        'The package ships no licence file. Standard MIT text (as shipped by npm some-mit 1.0.0):',
        'MIT TEXT',
      ],
    },
    { name: 'no-field', summary: 'no licence field', body: [] },
    {
      name: 'mpl-lib',
      summary: 'MPL-2.0',
      body: ['Version 2.3.4', 'Source of this version: https://example.org/mpl-lib-2.3.4.tgz', 'Authors: Ada, Grace', 'LICENSE', 'OWN TEXT'],
    },
  ])('$name', async ({ name, summary, body }) => {
    await showLoaded();
    const r = row(name);
    expect(r.querySelector('.lic4-licence')!.textContent).toBe(summary);
    await userEvent.click(within(r).getByRole('button'));
    const shown = [...r.querySelectorAll('.lic4-body p, .lic4-body pre')].map((e) => e.textContent);
    expect(shown).toEqual(body);
  });

  test('the version, source and authors lines of a package with a source', async () => {
    await showLoaded();
    const r = row('mpl-lib');
    await userEvent.click(within(r).getByRole('button'));
    expect(within(r).getByTestId('licence-version')!.textContent).toContain('Version 2.3.4');
    expect(within(r).getByTestId('licence-source')!.textContent).toContain('https://example.org/mpl-lib-2.3.4.tgz');
    expect(within(r).getByTestId('licence-authors')!.textContent).toContain('Authors: Ada, Grace');
    expect(within(row('dual')).queryByTestId('licence-version')).toBeNull();
  });
});
