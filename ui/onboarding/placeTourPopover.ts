// Where the tour's popover goes, relative to the window.

export interface TourRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export type PopoverPlacement =
  | { top: string; left: string; transform: string }
  | { top: number; left: number }
  | { bottom: number; left: number };

export const POPOVER_WIDTH = 328;
// the height the popover is allowed below its target before it flips above
export const POPOVER_ROOM = 180;
// spotlight margin plus the popover's distance from it
export const POPOVER_GAP = 8 + 14;
export const EDGE_MARGIN = 16;

export function placeTourPopover(rect: TourRect | null, viewport: Viewport): PopoverPlacement {
  if (rect === null) return { top: '50%', left: '50%', transform: 'translate(-50%, -50%)' };

  const centred = Math.round(rect.left + rect.width / 2 - POPOVER_WIDTH / 2);
  // on a window too narrow for both margins the left one wins
  const left = Math.max(EDGE_MARGIN, Math.min(centred, viewport.width - POPOVER_WIDTH - EDGE_MARGIN));

  const top = Math.round(rect.top + rect.height + POPOVER_GAP);
  if (top + POPOVER_ROOM < viewport.height) return { top, left };

  return { bottom: viewport.height - Math.round(rect.top - POPOVER_GAP), left };
}
