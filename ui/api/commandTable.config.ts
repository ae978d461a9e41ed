// Runs the check of the front end's command table against the back end's (see the ctest
// ui.command_table); the normal test run does not pick that file up.

import { defineConfig } from 'vitest/config';

import base from '../vite.config';

export default defineConfig({
  ...base,
  test: { ...base.test, include: ['api/commandTable.check.ts'] },
});
