import { useEffect, useState } from 'react';

import { renderStill } from './renderer';

// Transparent 1×1 placeholder shown until the emblem has been drawn.
export const BLANK_GIF = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

export interface EmblemImageProps {
  size: number;
  alt: string;
  className?: string;
}

// The emblem as a still picture, drawn once per size into an off-screen canvas.
export function EmblemImage({ size, alt, className }: EmblemImageProps) {
  const [src, setSrc] = useState(BLANK_GIF);

  useEffect(() => {
    const canvas = document.createElement('canvas');
    try {
      renderStill(canvas, 'prism', size, 'lumeted', window.devicePixelRatio);
      setSrc(canvas.toDataURL('image/png'));
    } catch (err) {
      console.error('emblem image could not be drawn', err);
    }
  }, [size]);

  return (
    <img
      src={src}
      alt={alt}
      width={size}
      height={size}
      draggable={false}
      className={className ? `pm ${className}` : 'pm'}
    />
  );
}
