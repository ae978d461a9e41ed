import { useEffect, useState } from 'react';

import { onDragDropEvent } from '../api/dragDrop';

// Placeholder screen until the application's screens are in place.
export function App() {
  const [hovering, setHovering] = useState(false);
  const [dropped, setDropped] = useState<string[]>([]);

  useEffect(() => {
    let unlisten: (() => Promise<void>) | undefined;
    let gone = false;
    onDragDropEvent((e) => {
      if (e.type === 'over') setHovering(true);
      else if (e.type === 'leave') setHovering(false);
      else if (e.type === 'drop') {
        setHovering(false);
        if (e.paths.length > 0) setDropped(e.paths);
      }
    })
      .then((u) => {
        if (gone) void u();
        else unlisten = u;
      })
      .catch((err) => console.error('drag-and-drop subscription failed:', err));
    return () => {
      gone = true;
      void unlisten?.();
    };
  }, []);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-6 p-8">
      <h1 className="font-display text-4xl font-semibold tracking-tight">Kestrin LUMET</h1>
      <p className="text-muted">Check, declare and record your media files.</p>
      <section
        id="drop-area"
        className={`w-full max-w-xl rounded-xl border-2 border-dashed p-8 text-center ${
          hovering ? 'border-accent bg-ink-800' : 'border-ink-700'
        }`}
      >
        <p>Drop a file on this window.</p>
        <ul id="dropped-paths" className="mt-4 space-y-1 font-mono text-sm text-muted">
          {dropped.map((p) => (
            <li key={p}>{p}</li>
          ))}
        </ul>
      </section>
    </main>
  );
}
