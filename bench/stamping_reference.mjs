// Signs a file with the reference engine, with the same kind of manifest our stamping writes.
//   node stamping_reference.mjs ENGINE_DIR CERT.pem KEY.pem SOURCE DEST MIME
// ENGINE_DIR is the folder the engine is installed in, for the benchmark only:
//   SKIP_RUST_BUILD=1 npm install --prefix bench
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [engineDir, certPath, keyPath, source, dest, mimeType] = process.argv.slice(2);
const entry = createRequire(join(engineDir, 'node_modules', 'resolve.cjs')).resolve('@contentauth/c2pa-node');
const engine = await import(pathToFileURL(entry).href);
const { Builder, LocalSigner } = engine.Builder ? engine : engine.default;
const signer = LocalSigner.newSigner(readFileSync(certPath), readFileSync(keyPath), 'ed25519');
const builder = await Builder.withJsonAsync({
  claim_generator_info: [{ name: 'bench', version: '1' }],
  assertions: [
    { label: 'c2pa.actions', data: { actions: [{ action: 'c2pa.opened', parameters: { ingredientIds: ['source'] } }] } },
    { label: 'eu.kestrin.audit', data: { audit_entry_hash: '0'.repeat(64), verdict: 'LikelyAuthentic' } },
  ],
});
await builder.addIngredient(JSON.stringify({ relationship: 'parentOf', label: 'source', title: basename(source) }),
  { path: source, mimeType });
builder.sign(signer, { path: source, mimeType }, { path: dest });
