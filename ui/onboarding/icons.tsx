// The onboarding's look of the common line icons: a finer line, sized by class.

import { ChevronLeftIcon as Left, ChevronRightIcon as Right, InfoIcon as Info, XIcon, type IconProps } from '../icons';

const look = (className?: string): IconProps => ({
  size: undefined,
  strokeWidth: 1.75,
  focusable: false,
  className: className ?? 'h-4 w-4 shrink-0',
});

export const InfoIcon = (p: { className?: string }) => <Info {...look(p.className)} />;
export const CloseIcon = (p: { className?: string }) => <XIcon {...look(p.className)} />;
export const ChevronLeftIcon = (p: { className?: string }) => <Left {...look(p.className)} />;
export const ChevronRightIcon = (p: { className?: string }) => <Right {...look(p.className)} />;
