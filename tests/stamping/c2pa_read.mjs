// Reads the manifest store of a file with the independent reader and prints one JSON line.
//   node c2pa_read.mjs FILE [--full]
// exit 0: Valid or Trusted, 1: Invalid, 2: no manifest or unreadable
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { initSync, WasmReader } from '@contentauth/c2pa-wasm';

initSync({ module: readFileSync(createRequire(import.meta.url).resolve('@contentauth/c2pa-wasm/c2pa.wasm')) });
const [file, flag] = process.argv.slice(2);
const mime = { jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', mp3: 'audio/mpeg', wav: 'audio/wav',
               mp4: 'video/mp4', m4a: 'audio/mp4' }[file.split('.').pop().toLowerCase()];
const settings = { verify: { remote_manifest_fetch: false, ocsp_fetch: false, verify_trust: true } };
let reader;
try {
  reader = await WasmReader.fromBytes(mime, new Uint8Array(readFileSync(file)), JSON.stringify(settings));
} catch (e) {
  console.log(JSON.stringify({ file, state: 'None', error: String(e?.message ?? e) }));
  process.exit(2);
}
const store = reader.manifestStore(), active = store.validation_results?.activeManifest ?? {};
const codes = (k) => (active[k] ?? []).map((s) => s.code);
const out = { file, state: store.validation_state, failure: codes('failure'), success: codes('success'),
              informational: codes('informational') };
if (flag === '--full') {
  out.active = reader.activeLabel();
  out.crjson = JSON.parse(reader.crJson());
  out.store = store;
}
console.log(JSON.stringify(out));
process.exitCode = store.validation_state === 'Invalid' ? 1 : 0;
