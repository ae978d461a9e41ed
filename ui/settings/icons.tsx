// The settings page's own line icons; the common drawing is in ../icons.

import { LineIcon } from '../icons';

export function RefreshIcon({ spinning = false }: { spinning?: boolean }) {
  return (
    <LineIcon size={16} focusable={false} className={spinning ? 'animate-spin' : undefined} data-spinning={spinning || undefined}>
      <path d="M20 11a8 8 0 0 0-14.3-4.9L4 8" />
      <path d="M4 4v4h4" />
      <path d="M4 13a8 8 0 0 0 14.3 4.9L20 16" />
      <path d="M20 20v-4h-4" />
    </LineIcon>
  );
}

export function EyeIcon() {
  return (
    <LineIcon size={16} focusable={false}>
      <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12Z" />
      <circle cx="12" cy="12" r="3" />
    </LineIcon>
  );
}

export function ReplayIcon() {
  return (
    <LineIcon size={16} focusable={false}>
      <path d="M3 12a9 9 0 1 0 3-6.7L3 8" />
      <path d="M3 3v5h5" />
    </LineIcon>
  );
}
