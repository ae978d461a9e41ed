// A small WebDriver client over plain HTTP for WebKitWebDriver.

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A driver command that hangs fails after a minute instead of holding the test.
async function request(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(60000),
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const json = text ? JSON.parse(text) : {};
  if (!res.ok) {
    const v = json.value ?? {};
    const err = new Error(`${method} ${path}: ${v.error ?? res.status}: ${v.message ?? text}`);
    err.webdriverError = v.error;
    throw err;
  }
  return json.value;
}

// One WebKitWebDriver process on a loopback port; `env` is the environment the application
// will inherit.
export class Driver {
  static async start(env) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const log = [];
    proc.stdout.on('data', (d) => log.push(d.toString()));
    proc.stderr.on('data', (d) => log.push(d.toString()));
    const d = new Driver(proc, `http://127.0.0.1:${port}`, log);
    for (let i = 0; i < 100; i++) {
      try {
        const s = await request(d.base, 'GET', '/status');
        if (s.ready) return d;
      } catch {
        // not listening yet
      }
      if (proc.exitCode !== null) break;
      await sleep(50);
    }
    proc.kill('SIGKILL');
    throw new Error('WebKitWebDriver did not start: ' + log.join(''));
  }

  constructor(proc, base, log) {
    this.proc = proc;
    this.base = base;
    this.log = log;
  }

  async newSession(binary, args) {
    const value = await request(this.base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    return new Session(this.base, value.sessionId, value.capabilities);
  }

  async stop() {
    // a driver ended by a signal has no exit code, only a signal code
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    const exited = new Promise((r) => this.proc.once('exit', r));
    this.proc.kill('SIGTERM');
    const t = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(t);
  }
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  execute(script, ...args) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, ...args) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  // Calls a command through the page's bridge: {ok, value} or {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__kestrinShell.invoke(cmd, args).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error instanceof Error ? error.message : error }));`,
      cmd,
      args,
    );
  }

  async find(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(v)[0];
  }

  click(element) {
    return this.cmd('POST', `/element/${element}/click`, {});
  }

  // Types text into an element as key presses.
  type(element, text) {
    return this.cmd('POST', `/element/${element}/value`, { text });
  }

  async text(element) {
    return this.cmd('GET', `/element/${element}/text`);
  }

  // Polls fn until it returns a truthy value.
  async waitFor(fn, what, ms = 10000) {
    const end = Date.now() + ms;
    let last;
    while (Date.now() < end) {
      try {
        last = await fn();
        if (last) return last;
      } catch (e) {
        last = e;
      }
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what} (last: ${last})`);
  }

  async delete() {
    await request(this.base, 'DELETE', `/session/${this.id}`);
  }
}
