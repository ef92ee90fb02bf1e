import { expect, test } from 'vitest';
import type { Page } from './layout';
import { searchLayout } from './search';

const pages: Page[] = [
  {
    name: 'Home',
    groups: [
      { name: 'Apps', slots: [{ name: 'Mail', path: 'C:\\Apps\\mail.exe' }, null, { name: 'Maps', path: 'C:\\x.exe' }] },
      { name: 'Folders', slots: [{ name: 'Documents', path: 'D:\\Mailbox' }] },
    ],
  },
  { name: 'Work', groups: [{ name: 'Tools', slots: [{ name: 'Gmail web', path: 'https://mail' }] }] },
];

test('finds names on every page in page, group, slot order, with where they are', () => {
  expect(searchLayout(pages, 'ma').map((hit) => [hit.item.name, hit.page, hit.group])).toEqual([
    ['Mail', 'Home', 'Apps'],
    ['Maps', 'Home', 'Apps'],
    ['Gmail web', 'Work', 'Tools'],
  ]);
});

test('compares lower-cased names and never the paths', () => {
  expect(searchLayout(pages, 'mail').map((hit) => hit.item.name)).toEqual(['Mail', 'Gmail web']);
  expect(searchLayout(pages, 'mailbox')).toEqual([]);
});

test('an empty query finds nothing', () => {
  expect(searchLayout(pages, '')).toEqual([]);
});
