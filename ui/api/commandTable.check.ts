// The commands the front end sends, checked against the back end's command table, which the
// environment variable KESTRIN_COMMAND_TABLE names (the output of `kestrin-call --list-commands`).

import { readFileSync } from 'node:fs';
import { env } from 'node:process';

import { describe, expect, it } from 'vitest';

import { frontEndCommands } from './commands';

interface BackEndCommand {
  name: string;
  args: string[];
}

function readBackEndTable(): Map<string, string[]> {
  const path = env.KESTRIN_COMMAND_TABLE;
  if (!path) throw new Error('KESTRIN_COMMAND_TABLE must name the output of `kestrin-call --list-commands`');
  const list: unknown = JSON.parse(readFileSync(path, 'utf8'));
  const valid =
    Array.isArray(list) &&
    list.length > 0 &&
    list.every(
      (c: Partial<BackEndCommand>) =>
        typeof c?.name === 'string' && Array.isArray(c.args) && c.args.every((k) => typeof k === 'string'),
    );
  if (!valid) throw new Error(`${path} does not hold a command table`);
  return new Map((list as BackEndCommand[]).map((c) => [c.name, c.args]));
}

const keySet = (keys: readonly string[]) => JSON.stringify([...new Set(keys)].sort());

describe('the front end command table', () => {
  it('sends only commands of the back end, each with exactly its argument keys', () => {
    const backEnd = readBackEndTable();
    const problems: string[] = [];
    for (const [name, keys] of Object.entries(frontEndCommands) as [string, readonly string[]][]) {
      const expected = backEnd.get(name);
      if (!expected) problems.push(`${name}: not a command of the back end`);
      else if (keySet(keys) !== keySet(expected))
        problems.push(`${name}: sends ${keySet(keys)}, the back end takes ${keySet(expected)}`);
    }
    expect(problems).toEqual([]);
  });
});
