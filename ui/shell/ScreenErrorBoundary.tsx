import { Component, type ErrorInfo, type ReactNode } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';

export function CrashPanel() {
  const { translate: t } = useTranslation();
  return (
    <div className="crash4 panel-glass" role="alert">
      <h2 className="title4 text-[1.4rem]">{t('workflow.crashTitle')}</h2>
      <p className="mt-3 text-[0.95rem] text-[color:var(--m-soft)]">{t('workflow.crashBody')}</p>
      <button type="button" className="btn4 btn-primary mt-6" onClick={() => window.location.reload()}>
        {t('workflow.crashBack')}
      </button>
    </div>
  );
}

// Replaces a screen whose drawing failed by the crash panel; the rest of the window goes on.
export class ScreenErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('screen failed:', error, info.componentStack);
  }

  render() {
    return this.state.failed ? <CrashPanel /> : this.props.children;
  }
}
