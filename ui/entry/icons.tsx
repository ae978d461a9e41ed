// The entry dialog's own line icon; the common ones are in ../icons.

import { LineIcon } from '../icons';

export function StampIcon({ size = 16 }: { size?: number }) {
  return (
    <LineIcon size={size}>
      <path d="M9 3h6l-1 7h-4z" />
      <path d="M5 14h14v3H5zM6 21h12" />
    </LineIcon>
  );
}
