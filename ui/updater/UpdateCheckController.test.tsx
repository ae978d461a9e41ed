import { StrictMode } from 'react';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useUpdateCheckController } from './UpdateCheckController';
import { UpdateDialog } from './UpdateDialog';

const api = vi.hoisted(() => ({
  settings: new Map<string, string>(),
  failStore: new Set<string>(),
  fetchUpdateManifest: vi.fn<() => Promise<string>>(),
  appVersion: vi.fn<() => Promise<string>>(),
  openUrl: vi.fn<(url: string) => Promise<void>>(),
  setAppSetting: vi.fn<(key: string, value: string) => Promise<void>>(),
}));

vi.mock('../api/commands', () => ({
  getAppSetting: (key: string) => Promise.resolve(api.settings.get(key) ?? null),
  setAppSetting: api.setAppSetting,
  fetchUpdateManifest: api.fetchUpdateManifest,
}));

vi.mock('../api/shell', () => ({ appVersion: api.appVersion, openUrl: api.openUrl }));

const START = new Date('2025-03-01T10:00:00.000Z');
const HOUR = 3_600_000;

const manifest = (version: string, url?: string) =>
  JSON.stringify({ version, notes: 'x', windows: url === undefined ? {} : { url, signature: 's' } });
const NEWER = manifest('1.2.0', 'https://downloads.example.test/app-1.2.0.deb');

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function start() {
  return renderHook(() => useUpdateCheckController());
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  api.settings.clear();
  api.failStore.clear();
  api.fetchUpdateManifest.mockReset().mockResolvedValue(NEWER);
  api.appVersion.mockReset().mockResolvedValue('1.1.2');
  api.openUrl.mockReset().mockResolvedValue();
  api.setAppSetting.mockReset().mockImplementation(async (key, value) => {
    if (api.failStore.has(key)) throw 'database error: locked';
    api.settings.set(key, value);
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('automatic check', () => {
  test('runs once, 3 s after start, and writes the last-checked time', async () => {
    const { result } = start();
    await wait(2_999);
    expect(api.fetchUpdateManifest).not.toHaveBeenCalled();
    expect(result.current.autoCheckScheduled).toBe(true);
    await wait(1);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
    expect(api.settings.get('updates_last_checked')).toBe('2025-03-01T10:00:03.000Z');
    expect(result.current.lastChecked?.toISOString()).toBe('2025-03-01T10:00:03.000Z');
    expect(result.current.available).toEqual({ version: '1.2.0', url: 'https://downloads.example.test/app-1.2.0.deb' });
    expect(result.current.checkStatus).toBe('idle');
    expect(result.current.checking).toBe(false);
    await wait(10 * HOUR);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('runs once under strict mode too (mounted, unmounted and mounted again)', async () => {
    renderHook(() => useUpdateCheckController(), { wrapper: StrictMode });
    await wait(3_000);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
    await wait(HOUR);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('reads the stored last-checked time at start', async () => {
    api.settings.set('updates_last_checked', '2025-02-27T08:30:00.000Z');
    const { result } = start();
    await wait(0);
    expect(result.current.lastChecked?.toISOString()).toBe('2025-02-27T08:30:00.000Z');
    expect(result.current.currentVersion).toBe('1.1.2');
  });

  test('stored "false" stops it, and "Check now" still checks', async () => {
    api.settings.set('updates_enabled', 'false');
    const { result } = start();
    await wait(10_000);
    expect(result.current.enabled).toBe(false);
    expect(api.fetchUpdateManifest).not.toHaveBeenCalled();
    await act(() => result.current.checkNow());
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
    expect(result.current.available?.version).toBe('1.2.0');
  });

  test.each(['FALSE', '0', '', 'true'])('stored %j leaves it on', async (stored) => {
    api.settings.set('updates_enabled', stored);
    const { result } = start();
    await wait(3_000);
    expect(result.current.enabled).toBe(true);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('a deferral one hour ahead skips it; "Check now" ignores the deferral', async () => {
    api.settings.set('updates_deferred_until', new Date(START.getTime() + HOUR).toISOString());
    const { result } = start();
    await wait(3_000);
    expect(api.fetchUpdateManifest).not.toHaveBeenCalled();
    expect(api.settings.has('updates_last_checked')).toBe(false);
    expect(result.current.lastChecked).toBeNull();
    expect(result.current.checkStatus).toBe('idle');
    expect(result.current.checking).toBe(false);
    await act(() => result.current.checkNow());
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('a deferral in the past does not skip it', async () => {
    api.settings.set('updates_deferred_until', new Date(START.getTime() - 1).toISOString());
    start();
    await wait(3_000);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('switching off before 3 s cancels it, and switching on again does not schedule it again', async () => {
    const { result } = start();
    await wait(1_000);
    act(() => result.current.setEnabled(false));
    expect(api.settings.get('updates_enabled')).toBe('false');
    act(() => result.current.setEnabled(true));
    expect(api.settings.get('updates_enabled')).toBe('true');
    await wait(10_000);
    expect(api.fetchUpdateManifest).not.toHaveBeenCalled();
  });

  test('switched off while it runs, it offers nothing', async () => {
    let reply!: (text: string) => void;
    api.fetchUpdateManifest.mockReturnValue(new Promise((resolve) => (reply = resolve)));
    const { result } = start();
    await wait(3_000);
    expect(result.current.checking).toBe(true);
    act(() => result.current.setEnabled(false));
    await act(async () => reply(NEWER));
    expect(result.current.available).toBeNull();
    expect(result.current.checking).toBe(false);
  });
});

describe('check outcome', () => {
  test.each([
    ['same version', manifest('1.1.2', 'https://d.example.test/a'), 'up-to-date'],
    ['older version', manifest('1.0.9', 'https://d.example.test/a'), 'up-to-date'],
    ['no url under windows', manifest('9.0.0'), 'up-to-date'],
    ['no windows entry', JSON.stringify({ version: '9.0.0' }), 'up-to-date'],
    ['no version', JSON.stringify({ windows: { url: 'https://d.example.test/a' } }), 'up-to-date'],
    ['an http download address', manifest('9.0.0', 'http://d.example.test/a'), 'up-to-date'],
    ['a javascript: address', manifest('9.0.0', 'javascript:alert(1)'), 'up-to-date'],
    ['a reply that is JSON but no object', '"1.2.0"', 'up-to-date'],
    ['a reply that is not JSON', '<html>', 'error'],
  ])('%s: %s', async (_, reply, status) => {
    api.fetchUpdateManifest.mockResolvedValue(reply);
    const { result } = start();
    await act(() => result.current.checkNow());
    expect(result.current.available).toBeNull();
    expect(result.current.checkStatus).toBe(status);
  });

  test('a failing fetch is an error and leaves the last-checked time alone', async () => {
    api.fetchUpdateManifest.mockRejectedValue('http-503');
    const { result } = start();
    await act(() => result.current.checkNow());
    expect(result.current.checkStatus).toBe('error');
    expect(result.current.checking).toBe(false);
    expect(api.settings.has('updates_last_checked')).toBe(false);
  });

  test('a last-checked time that cannot be stored is an error', async () => {
    api.failStore.add('updates_last_checked');
    const { result } = start();
    await act(() => result.current.checkNow());
    expect(result.current.checkStatus).toBe('error');
    expect(result.current.available).toBeNull();
  });

  test('the app version is asked again when unknown; still unknown, the check fails', async () => {
    api.appVersion.mockRejectedValue(new Error('no shell'));
    const { result } = start();
    await act(() => result.current.checkNow());
    expect(api.appVersion).toHaveBeenCalledTimes(2);
    expect(api.fetchUpdateManifest).not.toHaveBeenCalled();
    expect(result.current.checkStatus).toBe('error');

    api.appVersion.mockResolvedValue('1.1.2');
    await act(() => result.current.checkNow());
    expect(result.current.currentVersion).toBe('1.1.2');
    expect(result.current.available?.version).toBe('1.2.0');
  });

  test('checking is true while a check runs, and a second request meanwhile does nothing', async () => {
    let reply!: (text: string) => void;
    api.fetchUpdateManifest.mockReturnValue(new Promise((resolve) => (reply = resolve)));
    const { result } = start();
    await wait(0);
    act(() => void result.current.checkNow());
    await wait(0);
    expect(result.current.checking).toBe(true);
    await act(() => result.current.checkNow());
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
    await act(async () => reply(manifest('1.1.2', 'https://d.example.test/a')));
    expect(result.current.checking).toBe(false);
    expect(result.current.checkStatus).toBe('up-to-date');
  });
});

describe('Later', () => {
  test('drops the update and writes a deferral 24 hours ahead, which skips the next start', async () => {
    const first = start();
    await wait(3_000);
    expect(first.result.current.available).not.toBeNull();
    act(() => first.result.current.dismiss());
    expect(first.result.current.available).toBeNull();
    expect(api.settings.get('updates_deferred_until')).toBe('2025-03-02T10:00:03.000Z');
    first.unmount();

    vi.setSystemTime(new Date('2025-03-02T09:00:00.000Z'));
    start();
    await wait(3_000);
    expect(api.fetchUpdateManifest).toHaveBeenCalledTimes(1);
  });

  test('a manual check afterwards offers the update again at once', async () => {
    const { result } = start();
    await wait(3_000);
    act(() => result.current.dismiss());
    await act(() => result.current.checkNow());
    expect(result.current.available?.version).toBe('1.2.0');
  });
});

// The shell's wiring: the dialog shows while the controller holds an update.
function Shell() {
  const updates = useUpdateCheckController();
  return (
    <>
      <button onClick={() => updates.setEnabled(false)}>off</button>
      {updates.available && <UpdateDialog update={updates.available} onLater={updates.dismiss} />}
    </>
  );
}

describe('UpdateDialog', () => {
  test('shows the version with one "v" and is labelled by its title', async () => {
    api.fetchUpdateManifest.mockResolvedValue(manifest('v1.2.0', 'https://d.example.test/a'));
    render(<Shell />);
    await wait(3_000);
    const dialog = screen.getByRole('dialog', { name: 'Update available' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.textContent).toContain('Kestrin LUMET v1.2.0 is ready to install.');
    expect(dialog.parentElement?.className).toContain('z-[80]');
  });

  test('"Update now" opens the address, closes and defers', async () => {
    render(<Shell />);
    await wait(3_000);
    expect(screen.getByRole('dialog').textContent).toContain('Kestrin LUMET v1.2.0 is ready to install.');
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    expect(api.openUrl).toHaveBeenCalledWith('https://downloads.example.test/app-1.2.0.deb');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(api.settings.get('updates_deferred_until')).toBe('2025-03-02T10:00:03.000Z');
  });

  test('"Later" closes without opening anything; Escape and the backdrop do nothing', async () => {
    render(<Shell />);
    await wait(3_000);
    const dialog = screen.getByRole('dialog');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent.click(dialog.parentElement!);
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(api.openUrl).not.toHaveBeenCalled();
    expect(api.settings.has('updates_deferred_until')).toBe(true);
  });

  test('switching the check off closes it', async () => {
    render(<Shell />);
    await wait(3_000);
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'off' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('an address that is not https: is never opened', () => {
    const onLater = vi.fn();
    render(<UpdateDialog update={{ version: '2.0.0', url: 'file:///tmp/x.sh' }} onLater={onLater} />);
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    expect(api.openUrl).not.toHaveBeenCalled();
    expect(onLater).toHaveBeenCalledTimes(1);
  });
});
