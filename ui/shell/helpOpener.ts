import { createContext, useContext } from 'react';

// Opens the Help Centre at an article (its default one without a slug); closing help returns
// to the view it was opened from.
export type OpenHelp = (slug?: string) => void;

export const HelpOpenerContext = createContext<OpenHelp>(() => {});

export function useOpenHelp(): OpenHelp {
  return useContext(HelpOpenerContext);
}
