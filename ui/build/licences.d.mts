import type { Plugin } from 'vite';

export declare const LICENCE_MODULE_ID: 'virtual:third-party-licences';
export declare function licenceIds(expression: string): string[];
export declare function generateLicences(options?: LicenceOptions): unknown;
export declare function renderModule(data: unknown): string;
export declare function licencesPlugin(options?: LicenceOptions): Plugin;

export interface LicenceOptions {
  uiDir?: string;
  repoDir?: string;
  listPath?: string;
  textsDir?: string;
  runDpkg?: (args: string[]) => string;
  readFile?: (path: string) => string | null;
}
