import { render, screen } from '@testing-library/react';
import { expect, test, vi } from 'vitest';

import type { LicenceModule } from '../licences/licenceModule';
import { HelpLicences } from './LicencesSlot';

const fixture: LicenceModule = {
  g1: [{ heading: 'Libraries inside the app', libraries: true }],
  about: '',
  counts: {},
  packages: [{ eco: 'npm', name: 'left-pad', version: '1.3.0', licence: 'WTFPL', repo: '', files: [] }],
  standard: {},
  unresolved: [],
  texts: {},
};

vi.mock('../licences/licenceModule', async (importOriginal) => {
  const real = await importOriginal<typeof import('../licences/licenceModule')>();
  return { ...real, licences: real.createLicenceLoader(() => Promise.resolve({ default: fixture })) };
});

test('the help page shows the licence list without a Back button of its own', async () => {
  const onBack = vi.fn();
  render(<HelpLicences onBack={onBack} />);
  expect(await screen.findByTestId('licence-package')).toBeTruthy();
  expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Licences');
  expect(screen.queryByRole('button', { name: /Back/ })).toBeNull();
});
