// @vitest-environment node
// The range report's tests again, each in a fresh test run under a fixed time zone: one far
// ahead of UTC and one behind it with a clock change. The zone of a running process cannot be
// changed, so each run is a child process.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { afterAll, expect, test } from 'vitest';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const outDir = mkdtempSync(join(tmpdir(), 'kn-tz-'));
afterAll(() => rmSync(outDir, { recursive: true, force: true }));

interface Report {
  numTotalTests: number;
  numPassedTests: number;
  testResults: { assertionResults: { title: string; status: string }[] }[];
}

function runUnder(tz: string, offsetMinutes: number): Promise<{ code: number | null; output: string; report: Report | null }> {
  const file = join(outDir, `${tz.replace('/', '-')}.json`);
  return new Promise((resolve, reject) => {
    const child = spawn(
      process.execPath,
      ['node_modules/vitest/vitest.mjs', 'run', 'settings/rangeReport.test.tsx', '--reporter=json', `--outputFile=${file}`],
      {
        cwd: uiDir,
        env: { ...process.env, TZ: tz, KN_TZ_OFFSET: String(offsetMinutes), NO_COLOR: '1' },
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    child.on('error', reject);
    child.on('close', (code) => {
      let report: Report | null = null;
      try {
        report = JSON.parse(readFileSync(file, 'utf8')) as Report;
      } catch {
        // no report: the output says why
      }
      resolve({ code, output, report });
    });
  });
}

test('the range report gives the same seconds in every time zone', { timeout: 120_000 }, async () => {
  // offsets in January, as getTimezoneOffset gives them
  const zones: [string, number][] = [
    ['Pacific/Kiritimati', -840],
    ['America/Los_Angeles', 480],
  ];
  const runs = await Promise.all(zones.map(([tz, offset]) => runUnder(tz, offset)));
  runs.forEach(({ code, output, report }, i) => {
    const [tz] = zones[i];
    expect({ tz, code, output: code === 0 ? '' : output }).toEqual({ tz, code: 0, output: '' });
    const results = report!.testResults.flatMap((r) => r.assertionResults);
    // every test ran and passed, the check of the zone among them
    expect(report!.numPassedTests).toBe(report!.numTotalTests);
    expect(results.find((r) => r.title === 'is the one asked for')?.status).toBe('passed');
  });
});
