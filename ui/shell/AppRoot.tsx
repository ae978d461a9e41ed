import { getAppSetting, setAppSetting } from '../api/commands';
import { TranslationProvider } from '../i18n/TranslationProvider';
import { HintProvider } from '../onboarding';
import { SetupStateProvider } from '../setup';
import type { LanguageCode } from '../i18n/translate';
import { MainShell } from './MainShell';

const readLanguage = () => getAppSetting('language');
const storeLanguage = (code: LanguageCode) => setAppSetting('language', code);

export function AppRoot() {
  return (
    <SetupStateProvider>
      <TranslationProvider readLanguage={readLanguage} storeLanguage={storeLanguage}>
        <HintProvider>
          <MainShell />
        </HintProvider>
      </TranslationProvider>
    </SetupStateProvider>
  );
}
