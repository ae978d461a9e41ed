// Line icons shared by the screens: 24 by 24, no fill, drawn in the current text colour,
// decorative and hidden from assistive technology.

import type { ReactNode, SVGProps } from 'react';

export interface IconProps {
  /** Width and height in pixels; left out, the class sets the size. */
  size?: number;
  className?: string;
  strokeWidth?: number;
  /** Round line ends and joins (the default); false leaves the SVG defaults. */
  rounded?: boolean;
  focusable?: boolean;
}

type LineIconProps = IconProps & Omit<SVGProps<SVGSVGElement>, keyof IconProps> & { children: ReactNode };

export function LineIcon({ size, className, strokeWidth = 2, rounded = true, focusable, children, ...rest }: LineIconProps) {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap={rounded ? 'round' : undefined}
      strokeLinejoin={rounded ? 'round' : undefined}
      aria-hidden="true"
      focusable={focusable === undefined ? undefined : focusable ? 'true' : 'false'}
      width={size}
      height={size}
      className={className}
      {...rest}
    >
      {children}
    </svg>
  );
}

export function XIcon(props: IconProps) {
  return (
    <LineIcon size={16} {...props}>
      <path d="M18 6 6 18M6 6l12 12" />
    </LineIcon>
  );
}

export function CheckIcon(props: IconProps) {
  return (
    <LineIcon size={16} {...props}>
      <path d="M20 6 9 17l-5-5" />
    </LineIcon>
  );
}

export function CopyIcon(props: IconProps) {
  return (
    <LineIcon size={16} {...props}>
      <rect x="9" y="9" width="11" height="11" rx="2" />
      <path d="M5 15H4.5A1.5 1.5 0 0 1 3 13.5v-9A1.5 1.5 0 0 1 4.5 3h9A1.5 1.5 0 0 1 15 4.5V5" />
    </LineIcon>
  );
}

/** Points up when open, down when closed. */
export function ChevronIcon({ open, ...props }: IconProps & { open: boolean }) {
  return (
    <LineIcon size={14} {...props}>
      <path d={open ? 'M6 15l6-6 6 6' : 'M6 9l6 6 6-6'} />
    </LineIcon>
  );
}

export function ChevronLeftIcon(props: IconProps) {
  return (
    <LineIcon {...props}>
      <path d="M15 6l-6 6 6 6" />
    </LineIcon>
  );
}

export function ChevronRightIcon(props: IconProps) {
  return (
    <LineIcon {...props}>
      <path d="M9 6l6 6-6 6" />
    </LineIcon>
  );
}

export function DocumentIcon(props: IconProps) {
  return (
    <LineIcon size={14} {...props}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5M9 13h6M9 17h4" />
    </LineIcon>
  );
}

const shieldPath = 'M12 3 4.5 6v5.5c0 4.6 3.1 8.3 7.5 9.5 4.4-1.2 7.5-4.9 7.5-9.5V6L12 3Z';

export function ShieldIcon(props: IconProps) {
  return (
    <LineIcon size={18} {...props}>
      <path d={shieldPath} />
    </LineIcon>
  );
}

export function ShieldCheckIcon(props: IconProps) {
  return (
    <LineIcon size={20} {...props}>
      <path d={shieldPath} />
      <path d="m8.8 12.2 2.2 2.2 4.3-4.6" />
    </LineIcon>
  );
}

export function TriangleWarningIcon(props: IconProps) {
  return (
    <LineIcon size={18} {...props}>
      <path d="M10.3 4.2 2.6 17.5A2 2 0 0 0 4.3 20.5h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0Z" />
      <path d="M12 9.5v4.2" />
      <path d="M12 17.2h.01" />
    </LineIcon>
  );
}

export function InfoIcon(props: IconProps) {
  return (
    <LineIcon {...props}>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 11v5M12 8h.01" />
    </LineIcon>
  );
}
