// The tests' scripted loopback servers (Python scripts under tests/ that listen on 127.0.0.1 at
// a free port and print "PORT <n>" first), started and stopped by the window tests.

import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const TESTS = fileURLToPath(new URL('../..', import.meta.url));

// Starts tests/<script> with its arguments; resolves to { base, port, stop }.
export function startServer(script, args = []) {
  const proc = spawn('/usr/bin/python3', [TESTS + script, ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      proc.kill('SIGKILL');
      reject(new Error(`${script} did not start`));
    }, 10000);
    proc.once('exit', (code) => reject(new Error(`${script} ended with ${code}`)));
    createInterface({ input: proc.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const port = Number(/^PORT (\d+)$/.exec(line)?.[1]);
      if (!port) return reject(new Error(`${script} said ${line}`));
      resolve({
        port,
        base: `http://127.0.0.1:${port}`,
        stop: () => new Promise((done) => {
          if (proc.exitCode !== null) return done();
          proc.once('exit', () => done());
          proc.kill('SIGTERM');
        }),
      });
    });
  });
}
