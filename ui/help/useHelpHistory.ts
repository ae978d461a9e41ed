import { useCallback, useEffect, useRef, useState } from 'react';

import { DEFAULT_SLUG, resolveSlug } from './content';

export const FADE_MS = 210;

export interface HelpHistory {
  slug: string;
  depth: number;
  fading: boolean;
  navigate: (slug: string) => void;
  back: () => void;
}

// A stack of visited slugs, never empty; Back on the last one closes help.
export function useHelpHistory(startSlug: string | undefined, onClose: () => void): HelpHistory {
  const [stack, setStack] = useState<string[]>(() => [startSlug ?? DEFAULT_SLUG]);
  const [fading, setFading] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const fade = useCallback(() => {
    setFading(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setFading(false), FADE_MS);
  }, []);

  const navigate = useCallback(
    (slug: string) => {
      const target = resolveSlug(slug);
      setStack((s) => [...s, target]);
      fade();
    },
    [fade],
  );

  const back = useCallback(() => {
    if (stack.length > 1) {
      setStack((s) => (s.length > 1 ? s.slice(0, -1) : s));
      fade();
    } else {
      onClose();
    }
  }, [stack.length, fade, onClose]);

  return { slug: stack[stack.length - 1], depth: stack.length, fading, navigate, back };
}
