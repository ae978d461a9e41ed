// Line icons of the Records view: 24 by 24, no fill, drawn in the current text colour.

import type { ReactNode } from 'react';

import type { FileType } from '../api/commands';
import { LineIcon } from '../icons';

function Icon(props: { className?: string; children: ReactNode }) {
  return (
    <LineIcon className={props.className} strokeWidth={1.5}>
      {props.children}
    </LineIcon>
  );
}

const typePaths: Record<FileType, ReactNode> = {
  image: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2" />
      <circle cx="9" cy="9.5" r="1.6" />
      <path d="M20.5 15.5l-4.5-4.5-8.5 8.5" />
    </>
  ),
  audio: (
    <>
      <rect x="9" y="3" width="6" height="11" rx="3" />
      <path d="M5.5 11a6.5 6.5 0 0013 0M12 17.5V21M8.5 21h7" />
    </>
  ),
  video: (
    <>
      <rect x="3.5" y="3.5" width="17" height="17" rx="2" />
      <path d="M7.5 3.5v17M16.5 3.5v17M3.5 8h4M3.5 12h17M3.5 16h4M16.5 8h4M16.5 16h4" />
    </>
  ),
  assessment: (
    <>
      <rect x="5" y="4.5" width="14" height="16.5" rx="2" />
      <path d="M9 3h6v3H9zM9 11h6M9 15h6M7.6 11h.01M7.6 15h.01" />
    </>
  ),
  stamp: (
    <>
      <path d="M9.5 13V9.2a2.5 2.5 0 115 0V13" />
      <path d="M4.5 13h15v3.5h-15zM6.5 20h11" />
    </>
  ),
  attestation: (
    <>
      <circle cx="9.5" cy="8" r="3.5" />
      <path d="M3.5 20a6 6 0 0111.2-3M15.5 18l2 2 4-4" />
    </>
  ),
  other: (
    <>
      <path d="M14 3.5H7a2 2 0 00-2 2v13a2 2 0 002 2h10a2 2 0 002-2V8.5z" />
      <path d="M14 3.5v5h5M10 12.2a2 2 0 113 1.7c-.6.4-1 .8-1 1.5M12 17.7h.01" />
    </>
  ),
};

export function TypeIcon(props: { type: FileType }) {
  return <Icon className={`ricon4 ricon4-${props.type}`}>{typePaths[props.type] ?? typePaths.other}</Icon>;
}

export function UploadCloudIcon() {
  return (
    <Icon className="dzf4-icon">
      <path d="M7 18.5a4.5 4.5 0 01-.6-8.96A6 6 0 0118 9.5a4 4 0 01-.5 7.97" />
      <path d="M12 12.5v8M8.8 15.5L12 12.3l3.2 3.2" />
    </Icon>
  );
}

export function CheckCircleIcon() {
  return (
    <Icon className="dzf4-icon">
      <circle cx="12" cy="12" r="8.5" />
      <path d="M8.3 12.4l2.5 2.5 5-5.2" />
    </Icon>
  );
}

export function AlertCircleIcon() {
  return (
    <Icon className="dzf4-icon">
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 7.8v5M12 16.2h.01" />
    </Icon>
  );
}

export function SearchIcon() {
  return (
    <Icon className="rfilter4-icon">
      <circle cx="11" cy="11" r="6.5" />
      <path d="M20 20l-4.3-4.3" />
    </Icon>
  );
}
