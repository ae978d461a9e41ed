import { act, render, screen } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { dictionaries } from './dictionaries';
import { translateWith } from './translate';
import { TranslationProvider, useTranslation } from './TranslationProvider';

function Probe() {
  const { translate: t, language, setLanguage } = useTranslation();
  return (
    <div>
      <span data-testid="lang">{language}</span>
      <span data-testid="name">{t('nav.records')}</span>
      <button onClick={() => setLanguage('de')}>de</button>
    </div>
  );
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('TranslationProvider', () => {
  test.each([
    ['a stored code', 'fr', 'fr'],
    ['an unknown code', 'pt', 'en'],
    ['a code in capitals', 'DE', 'en'],
    ['nothing stored', null, 'en'],
    ['a non-text value', 3, 'en'],
  ] as const)('%s starts in %s', async (_name, stored, expected) => {
    const store = vi.fn(() => Promise.resolve());
    render(
      <TranslationProvider readLanguage={() => Promise.resolve(stored)} storeLanguage={store}>
        <Probe />
      </TranslationProvider>,
    );
    expect(screen.getByTestId('lang').textContent).toBe('en');
    await act(async () => {});
    expect(screen.getByTestId('lang').textContent).toBe(expected);
    expect(document.documentElement.lang).toBe(expected);
    // the stored value is left as it is
    expect(store).not.toHaveBeenCalled();
  });

  test('a failed read leaves English', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <TranslationProvider readLanguage={() => Promise.reject('database error: locked')} storeLanguage={() => Promise.resolve()}>
        <Probe />
      </TranslationProvider>,
    );
    await act(async () => {});
    expect(screen.getByTestId('lang').textContent).toBe('en');
    err.mockRestore();
  });

  test('a choice applies at once, is stored, survives a failed store and beats a late read', async () => {
    const read = deferred<unknown>();
    const store = vi.fn(() => Promise.reject(new Error('io error: disk')));
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <TranslationProvider readLanguage={() => read.promise} storeLanguage={store}>
        <Probe />
      </TranslationProvider>,
    );
    await act(async () => screen.getByText('de').click());
    expect(screen.getByTestId('lang').textContent).toBe('de');
    expect(store).toHaveBeenCalledWith('de');
    await act(async () => read.resolve('it'));
    expect(screen.getByTestId('lang').textContent).toBe('de');
    expect(screen.getByTestId('name').textContent).toBe(translateWith(dictionaries, 'de', 'nav.records'));
    err.mockRestore();
  });
});
