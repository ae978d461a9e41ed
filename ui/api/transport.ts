// The transport of the command client: the channel that the desktop shell puts into the page
// before any script runs. Every call is a command name and one JSON object of arguments; the
// reply is the command's JSON value, a failure its error value (a plain string for the
// program's own commands).

export interface ShellChannel {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  callback(fn: (event: unknown) => void): number;
  uncallback(id: number): void;
}

declare global {
  interface Window {
    __kestrinShell?: ShellChannel;
  }
}

export type Args = Record<string, unknown>;
export type UnlistenFn = () => Promise<void>;

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

function channel(): ShellChannel {
  const c = typeof window === 'undefined' ? undefined : window.__kestrinShell;
  if (!c) throw new Error('the desktop shell is not available');
  return c;
}

export function invokeCommand<T = unknown>(cmd: string, args: Args = {}): Promise<T> {
  try {
    return channel().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// Subscribes to a shell event; the returned function ends the subscription.
export async function listen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const c = channel();
  const handlerId = c.callback((e) => handler(e as ShellEvent<T>));
  let eventId: number;
  try {
    eventId = await invokeCommand<number>('plugin:event|listen', { event, target: 'main', handler: handlerId });
  } catch (e) {
    c.uncallback(handlerId);
    throw e;
  }
  let ended = false;
  return async () => {
    if (ended) return;
    ended = true;
    c.uncallback(handlerId);
    await invokeCommand('plugin:event|unlisten', { event, eventId });
  };
}
