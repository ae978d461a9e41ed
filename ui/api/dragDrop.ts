// The webview's drag-and-drop stream: files dragged over the window and dropped on it, with
// their real paths.

import { listen, type UnlistenFn } from './transport';

export interface Position {
  x: number;
  y: number;
}

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: Position }
  | { type: 'over'; position: Position }
  | { type: 'drop'; paths: string[]; position: Position }
  | { type: 'leave' };

export const dragDropEventNames = {
  enter: 'drag:enter',
  over: 'drag:over',
  drop: 'drag:drop',
  leave: 'drag:leave',
} as const;

type Payload = { paths?: string[]; position?: Position } | null;

// One subscription to all four kinds; the returned function ends all of them.
export async function onDragDropEvent(handler: (e: DragDropEvent) => void): Promise<UnlistenFn> {
  const unlisteners: UnlistenFn[] = [];
  const end: UnlistenFn = async () => {
    const all = unlisteners.splice(0);
    await Promise.all(all.map((u) => u()));
  };
  try {
    for (const [type, name] of Object.entries(dragDropEventNames) as [DragDropEvent['type'], string][]) {
      unlisteners.push(
        await listen<Payload>(name, (e) => {
          const p = e.payload ?? {};
          const position = p.position ?? { x: 0, y: 0 };
          if (type === 'enter' || type === 'drop') handler({ type, paths: p.paths ?? [], position });
          else if (type === 'over') handler({ type, position });
          else handler({ type });
        }),
      );
    }
  } catch (e) {
    await end();
    throw e;
  }
  return end;
}
