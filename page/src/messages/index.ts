// The message catalogue: one table per interface language, all with the same 94 keys.
import { cs } from './cs';
import { de } from './de';
import { en, type MessageKey, type Messages } from './en';
import { es } from './es';
import { fr } from './fr';
import { it } from './it';
import { ja } from './ja';
import { ko } from './ko';
import { nl } from './nl';
import { pl } from './pl';
import { pt } from './pt';
import { ru } from './ru';
import { tr } from './tr';
import { uk } from './uk';
import { zh } from './zh';

export type { MessageKey, Messages };

/** The languages in the order of the language select, each with its own name. */
export const LANGUAGE_NAMES = [
  ['en', 'English'],
  ['ru', 'Русский'],
  ['de', 'Deutsch'],
  ['es', 'Español'],
  ['fr', 'Français'],
  ['it', 'Italiano'],
  ['nl', 'Nederlands'],
  ['pl', 'Polski'],
  ['pt', 'Português (Brasil)'],
  ['cs', 'Čeština'],
  ['tr', 'Türkçe'],
  ['uk', 'Українська'],
  ['ja', '日本語'],
  ['ko', '한국어'],
  ['zh', '简体中文'],
] as const;

export type LanguageCode = (typeof LANGUAGE_NAMES)[number][0];

export const MESSAGES: Readonly<Record<LanguageCode, Messages>> = {
  ru,
  en,
  de,
  fr,
  es,
  it,
  pt,
  pl,
  uk,
  tr,
  nl,
  cs,
  ja,
  ko,
  zh,
};
