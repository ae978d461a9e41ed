import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { applyLook, readLook } from './settings/look';
import { AppRoot } from './shell/AppRoot';
import './styles/index.css';

applyLook(readLook());

// Files reach the front end only through the shell's drag-and-drop events: the webview must
// never open or navigate to a dropped file.
for (const type of ['dragover', 'drop'] as const) window.addEventListener(type, (e) => e.preventDefault());

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
