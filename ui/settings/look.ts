// The look lives in the webview's local storage, so it is known before any command returns.

export type Look = 'night' | 'day' | 'midnight';

export const LOOK_KEY = 'kn-look';

export function readLook(): Look {
  try {
    const v = window.localStorage.getItem(LOOK_KEY);
    return v === 'day' || v === 'midnight' ? v : 'night';
  } catch {
    return 'night';
  }
}

export function applyLook(look: Look): void {
  const root = document.documentElement;
  if (look === 'night') root.removeAttribute('data-look');
  else root.setAttribute('data-look', look);
  root.style.colorScheme = look === 'day' ? 'light' : 'dark';
  try {
    window.localStorage.setItem(LOOK_KEY, look);
  } catch {
    // the look still applies until the window closes
  }
}
