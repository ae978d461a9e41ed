import { useEffect, useRef } from 'react';

import { startEmblem, type EmblemHandle, type EmblemState } from './renderer';

export interface EmblemCanvasProps {
  state: EmblemState;
  size: number;
}

// The live emblem; the animation is built once per size and follows later states.
export function EmblemCanvas({ state, size }: EmblemCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const running = useRef<{ handle: EmblemHandle; state: EmblemState } | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const handle = startEmblem(canvas, { kind: 'prism', size, state, dpr: window.devicePixelRatio });
    const entry = { handle, state };
    running.current = entry;
    return () => {
      handle.destroy();
      if (running.current === entry) running.current = null;
    };
    // Only a new size rebuilds the animation; states go through setState below.
  }, [size]);

  useEffect(() => {
    const entry = running.current;
    if (!entry || entry.state === state) return;
    entry.state = state;
    entry.handle.setState(state);
  }, [state]);

  return <canvas ref={canvasRef} aria-hidden="true" style={{ width: size, height: size }} />;
}
