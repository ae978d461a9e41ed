import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { onDragDropEvent, type DragDropEvent } from './dragDrop';
import { invokeCommand, listen, type ShellChannel } from './transport';

// A stand-in for the channel the desktop shell puts into the page.
class FakeChannel implements ShellChannel {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  callbacks = new Map<number, (e: unknown) => void>();
  failOn = new Set<string>();
  private next = 1;
  private eventIds = 100;

  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args });
    if (this.failOn.has(cmd + ':' + String(args.event ?? ''))) return Promise.reject('refused');
    if (cmd === 'plugin:event|listen') return Promise.resolve(this.eventIds++);
    return Promise.resolve(null);
  }
  callback(fn: (e: unknown) => void): number {
    const id = this.next++;
    this.callbacks.set(id, fn);
    return id;
  }
  uncallback(id: number): void {
    this.callbacks.delete(id);
  }
  // Delivers an event to the handler that listened to `event`.
  fire(event: string, payload: unknown) {
    const call = this.calls.find((c) => c.cmd === 'plugin:event|listen' && c.args.event === event);
    this.callbacks.get(call!.args.handler as number)?.({ event, id: 0, payload });
  }
}

const g = globalThis as { window?: { __kestrinShell?: ShellChannel } };
let shell: FakeChannel;
beforeEach(() => {
  shell = new FakeChannel();
  g.window = { __kestrinShell: shell };
});
afterEach(() => {
  delete g.window;
});

describe('invokeCommand', () => {
  it('sends the command and its arguments, and rejects without a shell', async () => {
    await invokeCommand('get_audit_count');
    await invokeCommand('plugin:opener|open_url', { url: 'https://example.com' });
    expect(shell.calls).toEqual([
      { cmd: 'get_audit_count', args: {} },
      { cmd: 'plugin:opener|open_url', args: { url: 'https://example.com' } },
    ]);
    delete g.window;
    await expect(invokeCommand('get_audit_count')).rejects.toThrow('the desktop shell is not available');
  });
});

describe('listen', () => {
  it('subscribes for the main window and ends the subscription once', async () => {
    const seen: unknown[] = [];
    const unlisten = await listen<string>('drag:drop', (e) => seen.push(e.payload));
    expect(shell.calls[0]).toEqual({ cmd: 'plugin:event|listen', args: { event: 'drag:drop', target: 'main', handler: 1 } });
    shell.fire('drag:drop', 'a');
    await unlisten();
    await unlisten();
    shell.fire('drag:drop', 'b');
    expect(seen).toEqual(['a']);
    expect(shell.calls.filter((c) => c.cmd === 'plugin:event|unlisten')).toEqual([
      { cmd: 'plugin:event|unlisten', args: { event: 'drag:drop', eventId: 100 } },
    ]);
    expect(shell.callbacks.size).toBe(0);
  });

  it('drops its callback when the shell refuses the subscription', async () => {
    shell.failOn.add('plugin:event|listen:drag:over');
    await expect(listen('drag:over', () => {})).rejects.toBe('refused');
    expect(shell.callbacks.size).toBe(0);
  });
});

describe('onDragDropEvent', () => {
  it('turns the four shell events into drag-and-drop events', async () => {
    const seen: DragDropEvent[] = [];
    const end = await onDragDropEvent((e) => seen.push(e));
    shell.fire('drag:enter', { paths: ['/tmp/a b/über.png'], position: { x: 1, y: 2 } });
    shell.fire('drag:over', { position: { x: 3, y: 4 } });
    shell.fire('drag:leave', null);
    shell.fire('drag:drop', { paths: ['/tmp/a b/über.png'], position: { x: 5, y: 6 } });
    expect(seen).toEqual([
      { type: 'enter', paths: ['/tmp/a b/über.png'], position: { x: 1, y: 2 } },
      { type: 'over', position: { x: 3, y: 4 } },
      { type: 'leave' },
      { type: 'drop', paths: ['/tmp/a b/über.png'], position: { x: 5, y: 6 } },
    ]);
    await end();
    expect(shell.callbacks.size).toBe(0);
  });

  it('ends the subscriptions it made when a later one fails', async () => {
    shell.failOn.add('plugin:event|listen:drag:drop');
    await expect(onDragDropEvent(() => {})).rejects.toBe('refused');
    expect(shell.callbacks.size).toBe(0);
    expect(shell.calls.filter((c) => c.cmd === 'plugin:event|unlisten').map((c) => c.args.event)).toEqual([
      'drag:enter',
      'drag:over',
    ]);
  });
});
