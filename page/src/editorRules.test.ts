import { describe, expect, it } from 'vitest';
import {
  canRemove,
  clickModeOf,
  fillName,
  filterPrograms,
  nameAfterBrowse,
  shortcutFromEditor,
  sortPrograms,
} from './editorRules';
import { newGroup, type Page } from './layout';

describe('editor records', () => {
  it.each([
    ['App', ' C:\\a\\App.exe ', 'switch', { name: 'App', path: 'C:\\a\\App.exe', reuse: true }],
    ['App', 'C:\\a\\App.LNK', 'launch', { name: 'App', path: 'C:\\a\\App.LNK', reuse: false }],
    ['App', 'C:\\a\\App.exe', 'default', { name: 'App', path: 'C:\\a\\App.exe' }],
    [' Docs ', 'D:\\Docs', 'switch', { name: 'Docs', path: 'D:\\Docs' }],
    ['Note', 'D:\\n.txt', 'launch', { name: 'Note', path: 'D:\\n.txt' }],
  ] as const)('%s %s %s', (name, path, mode, record) => {
    const made = shortcutFromEditor(name, path, mode);
    expect(made).toEqual(record);
    expect(Object.keys(made)).toEqual(Object.keys(record));
  });

  it('reads the click mode back', () => {
    expect(clickModeOf({ name: 'a', path: 'b', reuse: true })).toBe('switch');
    expect(clickModeOf({ name: 'a', path: 'b', reuse: false })).toBe('launch');
    expect(clickModeOf({ name: 'a', path: 'b' })).toBe('default');
    expect(clickModeOf(null)).toBe('default');
  });

  it('a browsed path names the shortcut unless a name was typed', () => {
    expect(nameAfterBrowse('', '', 'C:\\x\\App.EXE')).toBe('App');
    expect(nameAfterBrowse('Old', 'C:\\Old.exe', 'C:\\New.exe')).toBe('New');
    expect(nameAfterBrowse('Mine', 'C:\\Old.exe', 'C:\\New.exe')).toBe('Mine');
  });
});

describe('what may be removed', () => {
  const one: Page = { name: 'A', groups: [newGroup('g')] };
  const two: Page = { name: 'B', groups: [newGroup('g'), newGroup('h')] };
  const filled: Page = { name: 'C', groups: [newGroup('g')] };
  filled.groups[0].slots[8] = { name: 'x', path: 'y' };

  it.each([
    ['shortcut', [one], one, true],
    ['group', [one, two], one, false],
    ['group', [one, two], two, true],
    ['page', [one], one, false],
    ['page', [one, two], two, true],
    ['page', [one, filled], filled, false],
  ] as const)('%s', (kind, pages, current, allowed) => {
    expect(canRemove(kind, [...pages], current)).toBe(allowed);
  });
});

describe('program list', () => {
  const programs = [
    { name: 'Zed', path: 'C:\\z.exe', background: false },
    { name: 'яблоко', path: 'C:\\y.exe', background: false },
    { name: 'apple', path: 'C:\\b\\apple.exe', background: true },
    { name: 'apple', path: 'C:\\a\\apple.exe', background: false },
    { name: 'Банк', path: 'C:\\bank.exe', background: false },
  ];

  it('sorts by name in the Russian collation (Cyrillic first), then by path', () => {
    expect(sortPrograms(programs).map((p) => p.path)).toEqual([
      'C:\\bank.exe',
      'C:\\y.exe',
      'C:\\a\\apple.exe',
      'C:\\b\\apple.exe',
      'C:\\z.exe',
    ]);
  });

  it('searches name and path together', () => {
    expect(filterPrograms(programs, '  ').length).toBe(5);
    expect(filterPrograms(programs, 'APPLE C:\\B').map((p) => p.path)).toEqual(['C:\\b\\apple.exe']);
    expect(filterPrograms(programs, 'банк').map((p) => p.name)).toEqual(['Банк']);
  });
});

it('fills names literally', () => {
  expect(fillName('Remove “{name}” from Tessarin?', 'A$&B$1')).toBe('Remove “A$&B$1” from Tessarin?');
});
