// Signs a file with the reference engine, with the same kind of manifest our stamping writes.
//   node stamping_reference.mjs CERT.pem KEY.pem SOURCE DEST MIME
// The engine is installed for the benchmark only:
//   SKIP_RUST_BUILD=1 npm install --prefix bench
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { Builder, LocalSigner } from '@contentauth/c2pa-node';

const [certPath, keyPath, source, dest, mimeType] = process.argv.slice(2);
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
