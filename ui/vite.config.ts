import { fileURLToPath } from 'node:url';

import { defineConfig } from 'vitest/config';

import { licencesPlugin } from './build/licences.mjs';

// The build output is embedded into the executable; the CMake build passes --outDir.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/',
  publicDir: 'public',
  esbuild: { jsx: 'automatic' },
  // the licence list, generated at build time and loaded as a chunk of its own
  plugins: [licencesPlugin()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    reportCompressedSize: false,
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'jsdom',
    setupFiles: ['./test/setup.ts'],
  },
});
