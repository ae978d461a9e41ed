import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { SetupStatus } from '../api/commands';
import { dictionaries } from '../i18n/dictionaries';
import { TranslationProvider } from '../i18n/TranslationProvider';
import { translateWith } from '../i18n/translate';
import { useOnboardingController } from '../onboarding';
import type { UpdateCheckController } from '../updater/UpdateCheckController';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
import { flushTimers } from '../test/async';

const cmd = vi.hoisted(() => ({
  getTotalScanCount: vi.fn(),
  identityExists: vi.fn(),
  revealMnemonic: vi.fn(),
  getAppSetting: vi.fn(),
  setAppSetting: vi.fn(),
  generatePdfReport: vi.fn(),
  openUrl: vi.fn(),
  openPath: vi.fn(),
}));
const setup = vi.hoisted(() => ({ status: null as SetupStatus | null }));

vi.mock('../api/commands', () => ({
  getTotalScanCount: cmd.getTotalScanCount,
  identityExists: cmd.identityExists,
  revealMnemonic: cmd.revealMnemonic,
  getAppSetting: cmd.getAppSetting,
  setAppSetting: cmd.setAppSetting,
  generatePdfReport: cmd.generatePdfReport,
}));
vi.mock('../api/shell', () => ({ openUrl: cmd.openUrl, openPath: cmd.openPath }));
vi.mock('../licences/LicencesScreen', () => ({
  LicencesScreen: ({ onBack }: { onBack: () => void }) => (
    <div data-testid="licences-screen">
      <button type="button" onClick={onBack}>
        Back
      </button>
    </div>
  ),
}));
vi.mock('../setup', () => ({
  useSetupState: () => ({ status: setup.status }),
  SetupPanel: (p: { variant?: string; onDismiss?: () => void }) => (
    <div data-testid="setup-panel" data-variant={p.variant}>
      <button type="button" onClick={p.onDismiss}>
        close panel
      </button>
    </div>
  ),
}));
vi.mock('../identity/IdentityModal', () => import('../test/identityModalStub'));
vi.mock('../handle/HandleClaimDialog', () => ({
  HandleClaimDialog: (p: { onClose: () => void; onClaimed: (h: string, u: string) => void }) => (
    <div data-testid="claim-dialog">
      <button type="button" onClick={() => p.onClaimed('maria', 'https://lumet.example/@maria')}>
        claim maria
      </button>
      <button type="button" onClick={p.onClose}>
        close claim
      </button>
    </div>
  ),
}));

const storeLanguage = vi.fn(async () => {});
const readLanguage = async () => 'en';

function controller(over: Partial<UpdateCheckController> = {}): UpdateCheckController {
  return {
    available: null,
    lastChecked: null,
    checking: false,
    checkStatus: 'idle',
    enabled: true,
    currentVersion: '1.1.2',
    autoCheckScheduled: false,
    checkNow: vi.fn(async () => {}),
    setEnabled: vi.fn(),
    dismiss: vi.fn(),
    ...over,
  };
}

function props(over: Partial<SettingsDialogProps> = {}): SettingsDialogProps {
  return {
    onOpenHelp: vi.fn(),
    onReplayTour: vi.fn(),
    onResetOnboarding: vi.fn(),
    onClose: vi.fn(),
    updateCheck: controller(),
    ...over,
  };
}

const flush = flushTimers;

async function mount(p: SettingsDialogProps = props()) {
  const view = render(
    <TranslationProvider readLanguage={readLanguage} storeLanguage={storeLanguage}>
      <SettingsDialog {...p} />
    </TranslationProvider>,
  );
  await flush();
  return view;
}

const has = (text: string) => (document.body.textContent ?? '').includes(text);
const btn = (name: string | RegExp) => screen.getByRole('button', { name });
const rowToggle = (title: string) => screen.getByRole('button', { name: title });
const pressed = (group: string) =>
  within(screen.getByRole('group', { name: group }))
    .getAllByRole('button')
    .filter((b) => b.getAttribute('aria-pressed') === 'true')
    .map((b) => b.textContent);

const scrolled = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  Element.prototype.scrollIntoView = scrolled;
  scrolled.mockReset();
  storeLanguage.mockClear();
  setup.status = null;
  cmd.getTotalScanCount.mockReset().mockResolvedValue(42);
  cmd.identityExists.mockReset().mockResolvedValue(true);
  cmd.revealMnemonic.mockReset().mockResolvedValue('one two three');
  cmd.getAppSetting.mockReset().mockResolvedValue(null);
  cmd.setAppSetting.mockReset().mockResolvedValue(undefined);
  cmd.generatePdfReport.mockReset().mockResolvedValue('/tmp/r.pdf');
  cmd.openUrl.mockReset().mockResolvedValue(undefined);
  cmd.openPath.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  document.documentElement.removeAttribute('data-look');
  document.documentElement.style.colorScheme = '';
});

const ROWS = ['Generate range report', 'Updates', 'Recovery phrase', 'Public handle'];

describe('SettingsDialog', () => {
  test('is a modal dialog with the sections in order', async () => {
    setup.status = { ready: true, items: [] } as unknown as SetupStatus;
    await mount();
    const page = screen.getByRole('dialog', { name: 'Plan and look' });
    expect(page.getAttribute('aria-modal')).toBe('true');
    expect(page.classList.contains('settings-page')).toBe(true);
    const titles = [...page.querySelectorAll('h2, .set4-summary > span:first-child')].map((e) => e.textContent);
    expect(titles).toEqual([
      'Look',
      'Language',
      ...ROWS,
      'AI check',
      'Usage statistics',
      'Help Center',
      'Onboarding',
      'About',
    ]);
  });

  test.each([
    [false, []],
    [true, ['Generate range report']],
  ])('with openRange %s the open rows are %j', async (openRange, open) => {
    await mount(props({ openRange }));
    for (const title of ROWS) {
      const toggle = rowToggle(title);
      const isOpen = open.includes(title);
      expect(toggle.getAttribute('aria-expanded')).toBe(String(isOpen));
      expect(toggle.textContent).toBe(`${title}${isOpen ? '–' : '+'}`);
    }
    if (openRange) {
      expect(scrolled).toHaveBeenCalledTimes(1);
      expect(scrolled).toHaveBeenCalledWith({ block: 'start' });
      expect(scrolled.mock.contexts[0]).toBe(rowToggle('Generate range report').closest('section'));
      expect(btn('Generate report')).toBeTruthy();
    } else {
      expect(scrolled).not.toHaveBeenCalled();
      expect(screen.queryByRole('button', { name: 'Generate report' })).toBeNull();
    }
  });

  test('a row opens and closes, and the recovery phrase and handle are asked for at once', async () => {
    await mount();
    expect(cmd.identityExists).toHaveBeenCalledTimes(1);
    expect(cmd.getAppSetting.mock.calls.map((c) => c[0]).sort()).toEqual(['claimed_handle', 'claimed_handle_url']);
    expect(cmd.getTotalScanCount).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: 'Show recovery phrase' })).toBeNull();
    fireEvent.click(rowToggle('Recovery phrase'));
    expect(rowToggle('Recovery phrase').textContent).toBe('Recovery phrase–');
    expect(btn('Show recovery phrase')).toBeTruthy();
    fireEvent.click(rowToggle('Recovery phrase'));
    expect(screen.queryByRole('button', { name: 'Show recovery phrase' })).toBeNull();
  });

  test('the look applies at once and is marked pressed', async () => {
    localStorage.setItem('kn-look', 'midnight');
    await mount();
    expect(pressed('Look')).toEqual(['Midnight']);

    fireEvent.click(btn('Day'));
    expect(pressed('Look')).toEqual(['Day']);
    expect(document.documentElement.getAttribute('data-look')).toBe('day');
    expect(document.documentElement.style.colorScheme).toBe('light');
    expect(localStorage.getItem('kn-look')).toBe('day');

    fireEvent.click(btn('Night'));
    expect(pressed('Look')).toEqual(['Night']);
    expect(document.documentElement.hasAttribute('data-look')).toBe(false);
    expect(document.documentElement.style.colorScheme).toBe('dark');
    expect(localStorage.getItem('kn-look')).toBe('night');
  });

  test('the language switches at once, is stored, and brings the reference note', async () => {
    await mount();
    const group = screen.getByRole('group', { name: 'Language' });
    expect(within(group).getAllByRole('button').map((b) => b.textContent)).toEqual([
      'English',
      'Deutsch',
      'Français',
      'Italiano',
      'Español',
    ]);
    expect(pressed('Language')).toEqual(['English']);
    expect(has('English is the official language.')).toBe(false);

    fireEvent.click(btn('Deutsch'));
    const de = (key: string) => translateWith(dictionaries, 'de', key);
    expect(storeLanguage).toHaveBeenLastCalledWith('de');
    expect(pressed(de('settings.language.label'))).toEqual(['Deutsch']);
    expect(document.documentElement.lang).toBe('de');
    expect(has(de('settings.language.referenceNote'))).toBe(true);

    fireEvent.click(btn('English'));
    expect(storeLanguage).toHaveBeenLastCalledWith('en');
    expect(has('English is the official language.')).toBe(false);
  });

  test('an identity made by the range report shows in the recovery-phrase row at once', async () => {
    cmd.identityExists.mockResolvedValue(false);
    await mount(props({ openRange: true }));
    fireEvent.click(rowToggle('Recovery phrase'));
    expect(has('No identity created yet.')).toBe(true);
    fireEvent.click(btn('Generate report'));
    await flush();
    cmd.identityExists.mockResolvedValue(true);
    fireEvent.click(btn('identity done'));
    await flush();
    expect(cmd.generatePdfReport).toHaveBeenCalledTimes(1);
    expect(has('No identity created yet.')).toBe(false);
    expect(btn('Show recovery phrase')).toBeTruthy();
  });

  test('the range report goes out in the language of the moment', async () => {
    await mount(props({ openRange: true }));
    fireEvent.click(btn('Français'));
    fireEvent.click(btn(translateWith(dictionaries, 'fr', 'reports.generateRangeButton')));
    await flush();
    expect(cmd.generatePdfReport).toHaveBeenCalledWith(expect.objectContaining({ kind: 'range' }), 'fr');
  });

  describe('updates', () => {
    async function openUpdates(c: UpdateCheckController) {
      await mount(props({ updateCheck: c }));
      fireEvent.click(rowToggle('Updates'));
    }

    test('the switch shows and sets the enabled flag', async () => {
      const c = controller({ enabled: false });
      await openUpdates(c);
      const sw = screen.getByRole('switch', { name: 'Check for updates on launch' });
      expect(sw.getAttribute('aria-checked')).toBe('false');
      fireEvent.click(sw);
      expect(c.setEnabled).toHaveBeenCalledWith(true);
    });

    test.each([
      ['never checked', {}, 'Last checked: Never', null],
      ['up to date', { checkStatus: 'up-to-date', lastChecked: new Date(2024, 2, 10, 12, 5) }, 'Last checked: 10/03/2024, 12:05:00', 'Kestrin LUMET is up to date.'],
      ['failed', { checkStatus: 'error' }, 'Last checked: Never', 'Could not check for updates. Check your connection.'],
      ['checking', { checking: true, checkStatus: 'up-to-date' }, 'Last checked: Never', null],
    ] as const)('%s', async (_, over, line, outcome) => {
      const c = controller(over as Partial<UpdateCheckController>);
      await openUpdates(c);
      expect(has(line)).toBe(true);
      expect(has('Kestrin LUMET is up to date.')).toBe(outcome === 'Kestrin LUMET is up to date.');
      expect(has('Could not check for updates.')).toBe(outcome?.startsWith('Could not') ?? false);
      if (outcome?.startsWith('Could not')) expect(screen.getByRole('status').textContent).toBe(outcome);
      const check = btn(c.checking ? 'Checking…' : 'Check now') as HTMLButtonElement;
      expect(check.disabled).toBe(c.checking);
      expect(check.querySelector('svg')?.classList.contains('animate-spin')).toBe(c.checking);
      fireEvent.click(check);
      expect(c.checkNow).toHaveBeenCalledTimes(c.checking ? 0 : 1);
    });
  });

  describe('public handle', () => {
    const stored = (handle: string | null, url: string | null | Error) =>
      cmd.getAppSetting.mockImplementation(async (key: string) => {
        const v = key === 'claimed_handle' ? handle : url;
        if (v instanceof Error) throw v;
        return v;
      });

    test.each([
      ['a handle with a URL', 'maria', 'https://lumet.example/@maria', true],
      ['a handle without a URL', 'maria', null, false],
      ['a handle with a URL that is not https:', 'maria', 'javascript:alert(1)', false],
      ['a handle whose URL cannot be read', 'maria', new Error('db'), false],
    ])('%s', async (_, handle, url, link) => {
      stored(handle, url);
      await mount();
      fireEvent.click(rowToggle('Public handle'));
      expect(has('Handle claimed')).toBe(true);
      expect(has('@maria')).toBe(true);
      expect(has('javascript:')).toBe(false);
      expect(screen.queryByRole('button', { name: 'Open profile' }) !== null).toBe(link);
      if (link) {
        cmd.openUrl.mockRejectedValue(new Error('blocked'));
        fireEvent.click(btn('Open profile'));
        await flush();
        expect(cmd.openUrl).toHaveBeenCalledWith('https://lumet.example/@maria');
      }
    });

    test('without a stored handle it offers a claim, and shows the claim at once', async () => {
      stored(null, new Error('db'));
      await mount();
      fireEvent.click(rowToggle('Public handle'));
      expect(has('Claim a handle to give your published verification records')).toBe(true);
      fireEvent.click(btn('Claim a handle'));
      fireEvent.click(btn('claim maria'));
      expect(has('@maria')).toBe(true);
      expect(btn('Open profile')).toBeTruthy();
      // the dialog stays on its own success view until it is closed
      expect(screen.getByTestId('claim-dialog')).toBeTruthy();
      fireEvent.click(btn('close claim'));
      expect(screen.queryByTestId('claim-dialog')).toBeNull();
      expect(has('@maria')).toBe(true);
    });
  });

  describe('AI check', () => {
    const status = (ready: boolean, installed: boolean[]) =>
      ({ ready, items: installed.map((i, n) => ({ id: `x${n}`, installed: i, size: 1, partial: 0 })) }) as unknown as SetupStatus;

    test('is absent while the status is unknown', async () => {
      await mount();
      expect(screen.queryByTestId('ai-setup-section')).toBeNull();
    });

    test.each([
      ['ready', status(true, [true, true]), 'Ready (image, audio and video)', false],
      ['partly installed', status(false, [true, false]), 'Partly set up', true],
      ['nothing installed', status(false, [false, false]), 'Not set up yet', true],
    ])('%s', async (_, s, line, offersSetup) => {
      setup.status = s;
      await mount();
      const section = screen.getByTestId('ai-setup-section');
      expect(section.textContent).toContain(line);
      expect(within(section).queryByRole('button', { name: 'Set up now' }) !== null).toBe(offersSetup);
      if (!offersSetup) return;
      fireEvent.click(btn('Set up now'));
      expect(screen.getByTestId('setup-panel').dataset.variant).toBe('inline');
      expect(screen.queryByRole('button', { name: 'Set up now' })).toBeNull();
      fireEvent.click(btn('close panel'));
      expect(screen.queryByTestId('setup-panel')).toBeNull();
      expect(btn('Set up now')).toBeTruthy();
    });
  });

  test.each([
    ['a number', () => cmd.getTotalScanCount.mockResolvedValue(42), '42'],
    ['a failure', () => cmd.getTotalScanCount.mockRejectedValue('database error: x'), '0'],
  ])('total scans after %s', async (_, arrange, shown) => {
    arrange();
    await mount();
    const label = screen.getByText('Total scans');
    expect(label.parentElement?.textContent).toBe(`Total scans${shown}`);
  });

  test('Help Center and Replay tour hand over', async () => {
    const p = props();
    await mount(p);
    fireEvent.click(btn('Browse help articles and the Article 50 reference.'));
    expect(p.onOpenHelp).toHaveBeenCalledTimes(1);
    fireEvent.click(btn('Replay tour'));
    expect(p.onReplayTour).toHaveBeenCalledTimes(1);
    expect(p.onResetOnboarding).not.toHaveBeenCalled();
  });

  test('Reset onboarding asks first; Dismiss keeps everything, Reset hands over', async () => {
    const p = props();
    await mount(p);
    fireEvent.click(btn('Reset onboarding'));
    expect(has('This will show the welcome screen and tips again')).toBe(true);
    fireEvent.click(btn('Dismiss'));
    expect(has('This will show the welcome screen and tips again')).toBe(false);
    expect(p.onResetOnboarding).not.toHaveBeenCalled();

    fireEvent.click(btn('Reset onboarding'));
    fireEvent.click(btn('Reset'));
    expect(p.onResetOnboarding).toHaveBeenCalledTimes(1);
  });

  test('mounted as the shell does, Reset empties the five keys, closes the page and brings the welcome back', async () => {
    cmd.getAppSetting.mockImplementation(async (key: string) => (key === 'onboarding.welcome_seen' ? 'true' : null));
    function Shell() {
      const onboarding = useOnboardingController();
      const [open, setOpen] = useState(true);
      return (
        <>
          {open && (
            <SettingsDialog
              {...props()}
              onResetOnboarding={() => {
                void onboarding.resetOnboarding().then((done) => done && setOpen(false));
              }}
            />
          )}
          {onboarding.shouldShowWelcome && <p>welcome again</p>}
        </>
      );
    }
    render(<Shell />);
    await flush();
    fireEvent.click(btn('Reset onboarding'));
    fireEvent.click(btn('Reset'));
    await flush();
    expect(cmd.setAppSetting.mock.calls.sort()).toEqual(
      [
        ['hint.audit_log_seen', ''],
        ['hint.calculator_seen', ''],
        ['hint.first_analysis_seen', ''],
        ['onboarding.tour_completed', ''],
        ['onboarding.welcome_seen', ''],
      ],
    );
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(has('welcome again')).toBe(true);
  });

  test('About shows the version and swaps the page for the licences and back', async () => {
    await mount();
    expect(screen.getByText('Version').parentElement?.textContent).toBe('Versionv1.1.2');
    fireEvent.click(screen.getByTestId('open-licences'));
    expect(screen.getByTestId('licences-screen')).toBeTruthy();
    expect(screen.queryByText('Plan and look')).toBeNull();
    expect(screen.queryByText('Look')).toBeNull();
    expect(screen.getByRole('dialog').classList.contains('settings-page')).toBe(true);

    fireEvent.click(btn('Back'));
    expect(screen.queryByTestId('licences-screen')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Plan and look' })).toBeTruthy();
  });
});
