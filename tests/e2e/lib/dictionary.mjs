// The front end's dictionaries as the window shows them: the TypeScript file turned into a
// module by the project's own TypeScript compiler, then imported.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const UI = fileURLToPath(new URL('../../../ui/', import.meta.url));

const ts = createRequire(import.meta.url)(join(UI, 'node_modules', 'typescript'));

export async function loadDictionary(lang) {
  const source = readFileSync(join(UI, 'i18n', `${lang}.ts`), 'utf8');
  const js = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  }).outputText;
  const module = await import('data:text/javascript;charset=utf-8,' + encodeURIComponent(js));
  return module[lang];
}

// Every text of a dictionary by its dotted key.
export function flatten(dict, prefix = '', out = {}) {
  for (const [k, v] of Object.entries(dict)) {
    if (typeof v === 'string') out[prefix + k] = v;
    else flatten(v, `${prefix}${k}.`, out);
  }
  return out;
}
