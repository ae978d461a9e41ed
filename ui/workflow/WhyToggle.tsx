import { useState } from 'react';

import { ChevronIcon } from '../icons';

// A closed explanation on a step of the flow: its label opens and closes it.
export function WhyToggle({ label, body }: { label: string; body: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="why4">
      <button type="button" className="why4-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronIcon open={open} rounded={false} />
        {label}
      </button>
      {open && <p className="why4-body">{body}</p>}
    </div>
  );
}
