// Signs a file with the reference engine, with the same kind of manifest our stamping writes.
//   node stamping_reference.mjs CERT.pem KEY.pem SOURCE DEST MIME THUMBNAILS REFERENCE_DIR
// THUMBNAILS is "on" (the engine's default: it adds thumbnails) or "off" (like our stamping,
// which adds none). REFERENCE_DIR holds node_modules with the engine, installed for the
// benchmark only:
//   SKIP_RUST_BUILD=1 npm install --prefix REFERENCE_DIR  (with bench/package.json there)
import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [certPath, keyPath, source, dest, mimeType, thumbnails, referenceDir] = process.argv.slice(2);

// The package's entry point inside REFERENCE_DIR, whatever the current folder is.
const packageDir = join(referenceDir, 'node_modules', '@contentauth', 'c2pa-node');
const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
const dot = manifest.exports?.['.'];
const entry = (typeof dot === 'string' ? dot : dot?.import?.default ?? dot?.import ?? dot?.default) ?? manifest.main ?? 'index.js';
const engine = await import(pathToFileURL(join(packageDir, entry)).href);
const { Builder, LocalSigner } = engine;

if (thumbnails === 'off') {
  const off = { builder: { thumbnail: { enabled: false } } };
  if (engine.Settings) {
    const settings = typeof engine.Settings === 'function' ? new engine.Settings() : engine.Settings;
    await settings.setValue('builder.thumbnail.enabled', false);
  } else if (engine.loadSettings) {
    await engine.loadSettings(JSON.stringify(off));
  } else {
    console.error('this version of the reference engine offers no setting to leave thumbnails out');
    process.exit(3);
  }
}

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
