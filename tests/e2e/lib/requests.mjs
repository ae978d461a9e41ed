// What the window asks of the application's own scheme. The webview keeps no resource timing
// for that scheme (performance.getEntriesByType('resource') stays empty, the main script
// included), so a small preloaded library logs every request path in the application process.

import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE = fileURLToPath(new URL('./request_log.c', import.meta.url));

// Sets up `home` so that the next App.start logs its requests; returns a function giving the
// paths requested so far, in order.
export function logRequests(home) {
  const lib = join(home.dir, 'request_log.so');
  const log = join(home.dir, 'requests.log');
  execFileSync('cc', ['-shared', '-fPIC', '-O2', '-o', lib, SOURCE, '-ldl']);
  home.extraEnv = { ...home.extraEnv, LD_PRELOAD: lib, KESTRIN_E2E_REQUEST_LOG: log };
  return () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
}
