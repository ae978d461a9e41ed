import { useState } from 'react';

import { ChevronIcon } from '../icons';

// A closed explanation under the entry dialog's sections: its label opens and closes it.
export function ExplainToggle({ label, body }: { label: string; body: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div>
      <button type="button" className="etoggle4" aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronIcon open={open} />
        {label}
      </button>
      {open && <p className="esoft4 etoggle4-body">{body}</p>}
    </div>
  );
}
