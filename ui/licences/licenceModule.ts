// The shape of the generated licence list and its one-time loading.

export interface LicenceHeading {
  heading: string;
  // the package list follows this heading
  libraries?: boolean;
}

export interface LicenceParagraph {
  text: string;
  // id of a licence text offered in full under the paragraph
  full?: string;
}

export type IntroEntry = LicenceHeading | LicenceParagraph;

export interface LicenceFile {
  file: string;
  text: string;
}

export interface LicencePackage {
  eco: string;
  name: string;
  version: string;
  licence?: string;
  repo: string;
  files: LicenceFile[];
  source?: string;
  authors?: string[];
}

export interface StandardText {
  // "ecosystem name version" of the package whose file supplied the text
  from: string;
  text: string;
}

export interface LicenceModule {
  g1: IntroEntry[];
  about: string;
  counts: Record<string, number>;
  packages: LicencePackage[];
  standard: Record<string, StandardText>;
  unresolved: string[];
  texts: Record<string, string>;
}

// The identifiers of an SPDX expression, in order; an exception named after WITH counts too.
export function licenceIds(expression: string): string[] {
  return expression
    .replace(/[()]/g, ' ')
    .split(/\s+(?:OR|AND|WITH)\s+|\s+/)
    .filter((part) => part !== '');
}

export interface LicenceLoader {
  load: () => Promise<LicenceModule>;
  // the module once it has loaded, else null
  current: () => LicenceModule | null;
}

// Imports the module on first use and keeps it for the rest of the run; a failed import is
// tried again at the next use.
export function createLicenceLoader(importModule: () => Promise<unknown>): LicenceLoader {
  let pending: Promise<LicenceModule> | null = null;
  let loaded: LicenceModule | null = null;
  return {
    load: () => {
      pending ??= importModule().then(
        (m) => {
          const withDefault = m as { default?: LicenceModule };
          loaded = withDefault.default ?? (m as LicenceModule);
          return loaded;
        },
        (e: unknown) => {
          pending = null;
          throw e;
        },
      );
      return pending;
    },
    current: () => loaded,
  };
}

export const licences = createLicenceLoader(() => import('virtual:third-party-licences'));
