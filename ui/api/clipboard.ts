// Copying to the system clipboard, with the short "copied" flag the copy buttons show.

import { useEffect, useRef, useState } from 'react';

import { useLatest } from './latest';

export const COPIED_MS = 2_000;

// A missing clipboard counts as a failed write.
function writeClipboard(text: string): Promise<void> {
  return Promise.resolve().then(() => navigator.clipboard.writeText(text));
}

// A copy action whose flag is set for COPIED_MS once the clipboard write has succeeded; a failed
// write changes nothing. A later copy starts the time again.
export function useCopied(): { copied: boolean; copy: (text: string) => void } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useLatest();

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = (text: string) => {
    const token = latest.begin();
    writeClipboard(text).then(
      () => {
        if (!latest.isLatest(token)) return;
        clearTimeout(timer.current);
        setCopied(true);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => {},
    );
  };
  return { copied, copy };
}
