import type { ReactElement } from 'react';

import { LineIcon } from '../icons';

export type NavIconName = 'lumet' | 'records' | 'calc' | 'you' | 'help';

const shapes: Record<NavIconName, ReactElement> = {
  lumet: (
    <>
      <path d="M12 3l7 4v10l-7 4-7-4V7z" />
      <path d="M12 3v18M5 7l7 4 7-4" />
    </>
  ),
  records: (
    <>
      <path d="M5 4h14v16H5z" />
      <path d="M8 8h8M8 12h8M8 16h5" />
    </>
  ),
  calc: (
    <>
      <rect x="5" y="3" width="14" height="18" rx="2" />
      <path d="M8 7h8M8 11h2M12 11h2M8 15h2M12 15h2M16 11v6" />
    </>
  ),
  you: (
    <>
      <circle cx="12" cy="8" r="4" />
      <path d="M4 21c1-4 4-6 8-6s7 2 8 6" />
    </>
  ),
  help: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .8-1 1.5V14M12 17h.01" />
    </>
  ),
};

export function NavIcon({ name }: { name: NavIconName }) {
  return (
    <LineIcon className="side-ico" strokeWidth={1.5}>
      {shapes[name]}
    </LineIcon>
  );
}
