import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import type { Config } from 'tailwindcss';

// Colours read the current look's palette as red-green-blue triplets, so classes can add an
// alpha (`bg-ink-900/80`).
const triplet = (name: string) => `rgb(var(--${name}) / <alpha-value>)`;
const scale = (name: string, steps: number[]) =>
  Object.fromEntries(steps.map((s) => [s, triplet(`${name}-${s}`)]));

// Every source folder of the front end, without the packages and the build output.
const here = fileURLToPath(new URL('.', import.meta.url));
const sourceDirs = readdirSync(here, { withFileTypes: true })
  .filter((d) => d.isDirectory() && !['node_modules', 'dist', 'public'].includes(d.name) && !d.name.startsWith('.'))
  .map((d) => `./${d.name}/**/*.{ts,tsx}`);

export default {
  content: ['./index.html', './main.tsx', ...sourceDirs],
  theme: {
    extend: {
      colors: {
        turquoise: scale('turquoise', [50, 100, 200, 300, 400, 500, 600, 700, 800, 900]),
        cobalt: scale('cobalt', [400, 500]),
        ink: scale('ink', [50, 100, 200, 300, 400, 500, 600, 700, 800, 850, 900]),
        accent: {
          warm: triplet('accent-warm'),
          danger: triplet('accent-danger'),
          success: triplet('accent-success'),
          light: triplet('accent-light'),
        },
        tint: triplet('tint'),
        line: triplet('line'),
      },
      fontFamily: {
        sans: ['Inter', 'system-ui', '-apple-system', '"Segoe UI"', 'sans-serif'],
        display: ['Sora', 'system-ui', 'sans-serif'],
        mono: ['"JetBrains Mono"', 'ui-monospace', 'monospace'],
      },
      // the keyframes are the style sheet's own, shared with the screens' classes
      animation: {
        'fade-in': 'kn-fade-in .2s ease-out',
        'slide-up': 'kn-slide-up .28s cubic-bezier(.16,1,.3,1)',
        'pulse-soft': 'kn-pulse-soft 2s ease-in-out infinite',
        spin: 'kn-spin 1s linear infinite',
      },
    },
  },
  plugins: [],
} satisfies Config;
