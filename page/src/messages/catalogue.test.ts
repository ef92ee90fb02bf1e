import { describe, expect, test } from 'vitest';
import { LANGUAGE_NAMES, MESSAGES } from './index';
import { en } from './en';

const KEYS = Object.keys(en);
const PLACEHOLDERS: Record<string, string> = {
  modeTip: '{key}',
  left: '{key}',
  right: '{key}',
  confirmShortcut: '{name}',
  confirmGroup: '{name}',
};
const WITH_PRODUCT = KEYS.filter((key) => en[key as keyof typeof en].includes('Tessarin'));

function occurrences(text: string, piece: string): number {
  return text.split(piece).length - 1;
}

describe('message catalogue', () => {
  test('holds the 15 languages of the language select and nothing else', () => {
    expect(LANGUAGE_NAMES.map(([code]) => code)).toEqual([
      'en', 'ru', 'de', 'es', 'fr', 'it', 'nl', 'pl', 'pt', 'cs', 'tr', 'uk', 'ja', 'ko', 'zh',
    ]);
    expect(Object.keys(MESSAGES).sort()).toEqual(LANGUAGE_NAMES.map(([code]) => code).sort());
  });

  test('the English table has 94 keys, the product name in seven of them', () => {
    expect(KEYS).toHaveLength(94);
    expect(WITH_PRODUCT).toEqual([
      'welcome', 'intro', 'open', 'startup', 'startupHint', 'confirmShortcut', 'keepAll',
    ]);
  });

  test.each(LANGUAGE_NAMES.map(([code]) => code))('%s: same keys in the same order', (code) => {
    expect(Object.keys(MESSAGES[code])).toEqual(KEYS);
  });

  test.each(LANGUAGE_NAMES.map(([code]) => code))('%s: texts are filled in', (code) => {
    const table = MESSAGES[code];
    for (const key of KEYS) {
      const text = table[key as keyof typeof table];
      expect(typeof text, key).toBe('string');
      expect(text.trim(), key).not.toBe('');
      expect(text, key).toBe(text.trim());
    }
  });

  test.each(LANGUAGE_NAMES.map(([code]) => code))('%s: placeholders exactly where English has them', (code) => {
    const table = MESSAGES[code];
    for (const key of KEYS) {
      const text = table[key as keyof typeof table];
      const own = PLACEHOLDERS[key];
      expect(occurrences(text, '{key}'), key).toBe(own === '{key}' ? 1 : 0);
      expect(occurrences(text, '{name}'), key).toBe(own === '{name}' ? 1 : 0);
      expect(/\{(?!key\}|name\})/.test(text), `${key}: stray brace`).toBe(false);
    }
  });

  test.each(LANGUAGE_NAMES.map(([code]) => code))('%s: the product name where English has it', (code) => {
    const table = MESSAGES[code];
    for (const key of WITH_PRODUCT) expect(table[key as keyof typeof table], key).toContain('Tessarin');
  });

  test('every other table is a translation, not a copy of English', () => {
    for (const [code] of LANGUAGE_NAMES) {
      if (code === 'en') continue;
      const same = KEYS.filter((key) => MESSAGES[code][key as keyof typeof en] === en[key as keyof typeof en]);
      // Short words such as "Browser" or "Apps" may coincide; sentences never do.
      expect(same.length, `${code}: ${same.join(', ')}`).toBeLessThan(8);
    }
  });

  test('the Japanese view tip ends with its key cap', () => {
    expect(MESSAGES.ja.modeTip.endsWith('{key}')).toBe(true);
  });
});
