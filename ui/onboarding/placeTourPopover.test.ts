import { describe, expect, test } from 'vitest';

import { placeTourPopover, type TourRect } from './placeTourPopover';

const rect = (left: number, top: number, width: number, height: number): TourRect => ({ left, top, width, height });
const wide = { width: 1280, height: 800 };

describe('placeTourPopover', () => {
  test('without a target the popover is centred in the window', () => {
    expect(placeTourPopover(null, wide)).toEqual({ top: '50%', left: '50%', transform: 'translate(-50%, -50%)' });
  });

  test.each([
    // name, target, window, placement
    ['centred under the target', rect(100, 100, 200, 40), wide, { top: 162, left: 36 }],
    ['left edge and top rounded', rect(100.6, 100.3, 200, 40), wide, { top: 162, left: 37 }],
    ['held 16 px inside the left edge', rect(0, 100, 40, 40), wide, { top: 162, left: 16 }],
    ['held 16 px inside the right edge', rect(1250, 100, 20, 40), wide, { top: 162, left: 1280 - 328 - 16 }],
    ['a window narrower than 360 px keeps the left margin', rect(100, 100, 40, 40), { width: 300, height: 800 }, { top: 162, left: 16 }],
    // bottom 597: 597 + 22 + 180 = 799 still fits
    ['below while the target ends 203 px above the bottom', rect(200, 557, 40, 40), wide, { top: 619, left: 56 }],
    // bottom 598: within 202 px of the bottom
    ['above once the target ends within 202 px of the bottom', rect(200, 558, 40, 40), wide, { bottom: 800 - 536, left: 56 }],
    ['above a target at the very bottom, rounded', rect(200, 760.4, 40, 40), wide, { bottom: 800 - 738, left: 56 }],
  ])('%s', (_name, target, viewport, placement) => {
    expect(placeTourPopover(target, viewport)).toEqual(placement);
  });
});
