import { de } from './de';
import { en } from './en';
import { es } from './es';
import { fr } from './fr';
import { it } from './it';
import type { Dictionary, LanguageCode } from './translate';

// The built-in dictionaries; a language without one falls back to English key by key.
export const dictionaries: Partial<Record<LanguageCode, Dictionary>> = { en, de, fr, it, es };
