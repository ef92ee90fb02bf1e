// Language selection and the page's side of the host's "@key: detail" error convention.
import { LANGUAGE_NAMES, type LanguageCode, type Messages } from './messages';

const CODES: ReadonlySet<string> = new Set(LANGUAGE_NAMES.map(([code]) => code));

export function isLanguageCode(value: string): value is LanguageCode {
  return CODES.has(value);
}

/** Reduces any language tag (de-AT, pt_BR, zh-Hant-TW) to a supported code, else English. */
export function normalizeLanguage(tag: string | null | undefined): LanguageCode {
  const base = (tag ?? '').toLowerCase().split(/[-_]/)[0];
  return isLanguageCode(base) ? base : 'en';
}

/** The text to show for a failure: a leading "@key" becomes that key's message. */
export function localizeError(error: unknown, texts: Messages): string {
  const text = String(error);
  const match = /^@(\w+)/.exec(text);
  if (match && Object.hasOwn(texts, match[1])) {
    return texts[match[1] as keyof Messages] + text.slice(match[0].length);
  }
  return text;
}
