// A stand-in for the desktop shell's channel in tests: commands answer through handlers (or
// stay pending until the test settles them), and shell events can be emitted.

type Handler = (args: Record<string, unknown>) => unknown;

export interface Pending {
  cmd: string;
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export function installFakeShell(handlers: Record<string, Handler> = {}) {
  const callbacks = new Map<number, (e: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  const calls: [string, Record<string, unknown>][] = [];
  const pending: Pending[] = [];
  let nextId = 1;

  window.__kestrinShell = {
    invoke(cmd, args) {
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        listeners.set(id, { event: String(args.event), handler: Number(args.handler) });
        return Promise.resolve(id);
      }
      if (cmd === 'plugin:event|unlisten') {
        listeners.delete(Number(args.eventId));
        return Promise.resolve();
      }
      calls.push([cmd, args]);
      const handler = handlers[cmd];
      if (handler) {
        try {
          return Promise.resolve(handler(args));
        } catch (e) {
          return Promise.reject(e);
        }
      }
      return new Promise((resolve, reject) => pending.push({ cmd, args, resolve, reject }));
    },
    callback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
  };

  return {
    calls,
    pending,
    handlers,
    // The commands sent, in order.
    names: () => calls.map(([c]) => c),
    // The argument objects sent with one command, in order.
    sent: (cmd: string) => calls.filter(([c]) => c === cmd).map(([, a]) => a),
    // The oldest unanswered call of a command, taken off the list.
    take(cmd: string): Pending {
      const i = pending.findIndex((p) => p.cmd === cmd);
      if (i < 0) throw new Error(`no pending ${cmd}`);
      return pending.splice(i, 1)[0];
    },
    emit(event: string, payload: unknown) {
      for (const l of [...listeners.values()]) {
        if (l.event === event) callbacks.get(l.handler)?.({ event, id: 0, payload });
      }
    },
    listening: (event: string) => [...listeners.values()].filter((l) => l.event === event).length,
  };
}

export type FakeShell = ReturnType<typeof installFakeShell>;
