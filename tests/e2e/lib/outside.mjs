// Outside programs for the window tests of the flow's last steps: a fake file manager on the test
// session bus, a loopback gate that can hold requests on their way to a test server, the
// independent C2PA reader, and statements run on the audit log.

import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const TESTS = fileURLToPath(new URL('../..', import.meta.url));
export const PYTHON = '/usr/bin/python3';

// Owns org.freedesktop.FileManager1 on the session bus and logs each call to `log`;
// resolves to { calls(), stop() }, calls() giving { method, uris, startup } objects.
export function startFileManager(log) {
  const proc = spawn(PYTHON, [fileURLToPath(new URL('file_manager.py', import.meta.url)), log], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      proc.kill('SIGKILL');
      reject(new Error('the fake file manager did not start'));
    }, 10000);
    proc.once('exit', (code) => reject(new Error(`the fake file manager ended with ${code}`)));
    createInterface({ input: proc.stdout }).once('line', (line) => {
      clearTimeout(timer);
      if (line !== 'READY') return reject(new Error(`the fake file manager said ${line}`));
      resolve({
        calls: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []),
        stop: () => new Promise((done) => {
          if (proc.exitCode !== null) return done();
          proc.once('exit', () => done());
          proc.kill('SIGTERM');
        }),
      });
    });
  });
}

// A loopback TCP gate in front of 127.0.0.1:port. While held, new connections wait unanswered
// until release(); resolves to { base, hold(), release(), stop() }.
export function startGate(port) {
  let held = false;
  const waiting = [];
  const open = new Set();
  const pass = (client) => {
    const up = connect(port, '127.0.0.1');
    open.add(client).add(up);
    for (const [a, b] of [[client, up], [up, client]]) {
      a.pipe(b);
      a.on('error', () => b.destroy());
      a.on('close', () => {
        open.delete(a);
        b.end();
      });
    }
  };
  const server = createServer((client) => {
    if (held) {
      client.pause();
      waiting.push(client);
    } else pass(client);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        base: `http://127.0.0.1:${server.address().port}`,
        waiting: () => waiting.length,
        hold: () => {
          held = true;
        },
        release: () => {
          held = false;
          for (const c of waiting.splice(0)) pass(c);
        },
        stop: () => new Promise((done) => {
          for (const s of [...waiting, ...open]) s.destroy();
          server.close(() => done());
        }),
      });
    });
  });
}

// What the independent reader makes of a file: { status, state, failure, success, ... }.
export function c2paRead(file) {
  const r = spawnSync('node', ['stamping/c2pa_read.mjs', file], { cwd: TESTS, encoding: 'utf8' });
  let out = {};
  try {
    out = JSON.parse(r.stdout);
  } catch {
    out = { output: r.stdout, error: r.stderr };
  }
  return { status: r.status, ...out };
}

export function sha256File(path) {
  return createHash('sha256').update(readFileSync(path)).digest('hex');
}

// A file URI's path, decoded by Python.
export function uriPath(uri) {
  return execFileSync(PYTHON, ['-c', `import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
assert u.scheme == 'file' and u.netloc == '' and not u.query and not u.fragment, u
sys.stdout.write(urllib.parse.unquote(u.path))`, uri], { encoding: 'utf8' });
}

// Runs one SQL statement on the audit log of `home`, beside the window (Python's sqlite3).
function auditSql(home, statement) {
  execFileSync(PYTHON, ['-c', `import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); c.execute(sys.argv[2]); c.commit()`, join(home.data, 'eu.kestrin.app', 'audit.db'), statement]);
}

// From refuseStamps() until allowStamps(), the log refuses to store stamp entries.
export const refuseStamps = (home) =>
  auditSql(home, "CREATE TRIGGER refuse_stamps BEFORE INSERT ON audit_entries WHEN NEW.file_type = 'stamp' BEGIN SELECT RAISE(ABORT, 'stamp entries refused'); END");
export const allowStamps = (home) => auditSql(home, 'DROP TRIGGER refuse_stamps');
