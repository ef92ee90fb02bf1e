import { describe, expect, test } from 'vitest';
import { localizeError, normalizeLanguage } from './language';
import { MESSAGES } from './messages';

describe('normalizeLanguage', () => {
  test.each([
    ['de-AT', 'de'],
    ['DE', 'de'],
    ['pt_BR', 'pt'],
    ['zh-Hant-TW', 'zh'],
    ['uk', 'uk'],
    ['sr-Latn-RS', 'en'],
    ['x', 'en'],
    ['', 'en'],
    ['-de', 'en'],
    [null, 'en'],
  ])('%s gives %s', (tag, code) => {
    expect(normalizeLanguage(tag)).toBe(code);
  });
});

describe('localizeError', () => {
  const en = MESSAGES.en;
  test.each([
    ['@keyBusy', 'Couldn’t assign the hotkey. It may be in use.'],
    ['@startupError: 0x80070005', 'Startup settings error: 0x80070005'],
    ['@openError: 1155', 'Windows couldn’t open the item: 1155'],
    ['@layoutError: disk full', 'Couldn’t save the layout: disk full'],
    ['@nosuchkey: detail', '@nosuchkey: detail'],
    ['@missingX', '@missingX'],
    ['@toString', '@toString'],
    ['@constructor', '@constructor'],
    ['plain text from the host', 'plain text from the host'],
    ['see @missing', 'see @missing'],
    ['@', '@'],
  ])('%s', (error, shown) => {
    expect(localizeError(error, en)).toBe(shown);
  });

  test('uses the table it is given', () => {
    expect(localizeError('@missing', MESSAGES.de)).toBe(MESSAGES.de.missing);
  });

  test('an error object shows its usual text form', () => {
    expect(localizeError(new Error('Couldn’t save the layout'), en)).toBe(
      'Error: Couldn’t save the layout',
    );
    expect(localizeError(new SyntaxError('bad'), en)).toBe('SyntaxError: bad');
  });
});
