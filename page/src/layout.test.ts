import { describe, expect, test } from 'vitest';
import {
  buildDefaultLayout,
  clearSlot,
  displayNameFromPath,
  filledCount,
  flattenItems,
  isProgramPath,
  localizeDefaultNames,
  newGroup,
  parseLayout,
  placeItem,
  removeGroup,
  swapInPage,
  swapSlotRefs,
  type Page,
  type Shortcut,
  type Slot,
  type Suggestion,
} from './layout';
import { MESSAGES } from './messages';

const item = (name: string): Shortcut => ({ name, path: `C:\\${name}.exe` });

function group(name: string, names: (string | null)[]) {
  const made = newGroup(name);
  names.forEach((entry, i) => (made.slots[i] = entry === null ? null : item(entry)));
  return made;
}

function names(slots: Slot[]): (string | null)[] {
  return slots.map((slot) => slot?.name ?? null);
}

function twoPages(): Page[] {
  return [
    { name: 'One', groups: [group('A', ['a0', null, 'a2']), group('B', ['b0'])] },
    { name: 'Two', groups: [group('C', [null, 'c1'])] },
  ];
}

describe('flattenItems', () => {
  test('lists filled slots in page, group, slot order with their places', () => {
    const pages = twoPages();
    const refs = flattenItems(pages);
    expect(refs.map((ref) => [ref.page.name, ref.g, ref.i, ref.item.name])).toEqual([
      ['One', 0, 0, 'a0'],
      ['One', 0, 2, 'a2'],
      ['One', 1, 0, 'b0'],
      ['Two', 0, 1, 'c1'],
    ]);
    expect(refs[0].item).toBe(pages[0].groups[0].slots[0]);
  });
});

describe('swapSlotRefs', () => {
  test('exchanges two items across pages', () => {
    const pages = twoPages();
    const refs = flattenItems(pages);
    swapSlotRefs(refs[1], refs[3]);
    expect(names(pages[0].groups[0].slots).slice(0, 3)).toEqual(['a0', null, 'c1']);
    expect(names(pages[1].groups[0].slots).slice(0, 2)).toEqual([null, 'a2']);
  });

  test('with itself changes nothing', () => {
    const pages = twoPages();
    const [first] = flattenItems(pages);
    swapSlotRefs(first, first);
    expect(pages).toEqual(twoPages());
  });
});

describe('swapInPage', () => {
  test('a slot onto an empty slot of another group moves the item', () => {
    const [page] = twoPages();
    swapInPage(page, 0, 2, 1, 4);
    expect(names(page.groups[0].slots)[2]).toBeNull();
    expect(names(page.groups[1].slots)[4]).toBe('a2');
  });

  test('two filled slots exchange contents', () => {
    const [page] = twoPages();
    swapInPage(page, 0, 0, 1, 0);
    expect(names(page.groups[0].slots)[0]).toBe('b0');
    expect(names(page.groups[1].slots)[0]).toBe('a0');
  });

  test('a source slot of -1 exchanges whole groups, whatever the target slot', () => {
    const [page] = twoPages();
    const [a, b] = page.groups;
    swapInPage(page, 0, -1, 1, 3);
    expect(page.groups).toEqual([b, a]);
    expect(page.groups[0]).toBe(b);
  });

  test('a slot onto a group heading (target slot -1) changes nothing', () => {
    const [page] = twoPages();
    swapInPage(page, 0, 0, 1, -1);
    expect(page).toEqual(twoPages()[0]);
  });

  test('a slot onto itself changes nothing', () => {
    const [page] = twoPages();
    swapInPage(page, 0, 2, 0, 2);
    expect(page).toEqual(twoPages()[0]);
  });
});

describe('clearSlot and removeGroup', () => {
  test('clearSlot empties a filled slot in place and refuses empty or missing ones', () => {
    const [page] = twoPages();
    expect(clearSlot(page, 0, 0)).toBe(true);
    expect(page.groups[0].slots).toHaveLength(9);
    expect(names(page.groups[0].slots).slice(0, 3)).toEqual([null, null, 'a2']);
    expect(clearSlot(page, 0, 0)).toBe(false);
    expect(clearSlot(page, 5, 0)).toBe(false);
    expect(clearSlot(page, 0, 40)).toBe(false);
  });

  test('removeGroup takes a group out; never the last one or one that does not exist', () => {
    const [page] = twoPages();
    expect(removeGroup(page, 2)).toBe(false);
    expect(removeGroup(page, -1)).toBe(false);
    expect(removeGroup(page, 0)).toBe(true);
    expect(page.groups.map((g) => g.name)).toEqual(['B']);
    expect(removeGroup(page, 0)).toBe(false);
    expect(page.groups.map((g) => g.name)).toEqual(['B']);
  });
});

describe('newGroup and placeItem', () => {
  test('a new group has nine empty slots and no default name', () => {
    expect(newGroup('X')).toEqual({ name: 'X', slots: Array(9).fill(null) });
    expect(Object.keys(newGroup('X'))).toEqual(['name', 'slots']);
  });

  test('a full group grows by a row of three', () => {
    const full = group('F', ['1', '2', '3', '4', '5', '6', '7', '8', '9']);
    expect(placeItem(full, item('x'))).toBe(9);
    expect(names(full.slots)).toEqual(['1', '2', '3', '4', '5', '6', '7', '8', '9', 'x', null, null]);
  });

  test('an occupied asked slot gives the first empty slot, not the next one', () => {
    const g = group('G', ['a', null, 'c', null]);
    expect(placeItem(g, item('x'), 2)).toBe(1);
  });

  test('a free asked slot is taken', () => {
    const g = group('G', ['a']);
    expect(placeItem(g, item('x'), 7)).toBe(7);
  });

  test('a hole left by a removal is filled first', () => {
    const page: Page = { name: 'P', groups: [group('G', ['a', 'b', 'c'])] };
    clearSlot(page, 0, 1);
    expect(placeItem(page.groups[0], item('x'))).toBe(1);
    expect(names(page.groups[0].slots).slice(0, 4)).toEqual(['a', 'x', 'c', null]);
  });
});

describe('displayNameFromPath and isProgramPath', () => {
  test.each([
    ['C:\\Tools\\App.EXE', 'App'],
    ['C:/Links/Mail.url', 'Mail'],
    ['C:\\Start\\Word.lnk', 'Word'],
    ['D:\\Docs\\notes.txt', 'notes.txt'],
    ['D:\\Docs\\archive.exe.lnk', 'archive.exe'],
    ['D:\\Projects\\', 'D:\\Projects\\'],
    ['D:\\Projects', 'Projects'],
    ['C:\\x\\.exe', 'C:\\x\\.exe'],
    ['Setup.Exe', 'Setup'],
    ['D:\\Docs\\report.exe2', 'report.exe2'],
  ])('%s → %s', (path, name) => {
    expect(displayNameFromPath(path)).toBe(name);
  });

  test.each([
    ['C:\\A\\app.exe', true],
    ['C:\\A\\App.LNK  ', true],
    ['  C:\\A\\tool.Exe', true],
    ['C:\\A\\mail.url', false],
    ['C:\\A\\folder', false],
    ['C:\\A\\exe', false],
  ])('isProgramPath(%s) is %s', (path, expected) => {
    expect(isProgramPath(path)).toBe(expected);
  });
});

describe('localizeDefaultNames', () => {
  test('names that follow a key take its text; others and unknown keys stay', () => {
    const pages: Page[] = [
      {
        name: 'Home',
        defaultName: 'home',
        groups: [
          {
            name: 'Apps',
            defaultName: 'apps',
            slots: [
              { name: 'Browser', defaultName: 'browser', path: 'b.exe' },
              { name: 'Mine', path: 'm.exe' },
              { name: 'Odd', defaultName: 'noSuchKey', path: 'o.exe' },
              { name: 'Proto', defaultName: 'toString', path: 'p.exe' },
              null,
            ],
          },
          { name: 'Renamed', slots: [] },
        ],
      },
    ];
    localizeDefaultNames(pages, MESSAGES.de);
    expect(pages[0].name).toBe(MESSAGES.de.home);
    expect(pages[0].groups[0].name).toBe(MESSAGES.de.apps);
    expect(names(pages[0].groups[0].slots)).toEqual([
      MESSAGES.de.browser,
      'Mine',
      'Odd',
      'Proto',
      null,
    ]);
    expect(pages[0].groups[1].name).toBe('Renamed');
  });
});

describe('buildDefaultLayout', () => {
  const en = MESSAGES.en;

  test('no suggestions give one page with two empty nine-slot groups', () => {
    const pages = buildDefaultLayout([], en);
    expect(JSON.stringify(pages)).toBe(
      JSON.stringify([
        {
          name: 'Home',
          defaultName: 'home',
          groups: [
            { name: 'Apps', slots: Array(9).fill(null), defaultName: 'apps' },
            { name: 'Folders', slots: Array(9).fill(null), defaultName: 'folders' },
          ],
        },
      ]),
    );
    expect(pages[0].groups.map(filledCount)).toEqual([0, 0]);
  });

  test('known keys are translated and kept; other names stay as sent', () => {
    const suggestions: Suggestion[] = [
      [0, '@browser', 'C:\\b.exe'],
      [1, '@home', 'C:\\Users\\me'],
      [0, '@unknown', 'C:\\u.exe'],
      [0, 'Code', 'C:\\code.exe'],
      [1, 'Projects', 'D:\\Projects'],
    ];
    const [page] = buildDefaultLayout(suggestions, MESSAGES.fr);
    expect(JSON.stringify(page.groups[0].slots.slice(0, 3))).toBe(
      JSON.stringify([
        { name: MESSAGES.fr.browser, defaultName: 'browser', path: 'C:\\b.exe' },
        { name: '@unknown', path: 'C:\\u.exe' },
        { name: 'Code', path: 'C:\\code.exe' },
      ]),
    );
    expect(page.groups[1].slots[0]).toEqual({
      name: MESSAGES.fr.home,
      defaultName: 'home',
      path: 'C:\\Users\\me',
    });
    expect(page.groups.map(filledCount)).toEqual([3, 2]);
  });

  test('past nine programs the group grows by rows of three', () => {
    const suggestions: Suggestion[] = Array.from({ length: 11 }, (_, i) => [0, `P${i}`, `C:\\${i}.exe`]);
    const [page] = buildDefaultLayout(suggestions, en);
    expect(page.groups[0].slots).toHaveLength(12);
    expect(page.groups.map(filledCount)).toEqual([11, 0]);
    expect(page.groups[1].slots).toHaveLength(9);
  });
});

describe('parseLayout', () => {
  test('reads a stored layout whatever the key order', () => {
    const text = JSON.stringify([
      { groups: [{ slots: [{ path: 'D:\\x', name: 'x' }, null], name: 'G' }], name: 'P' },
    ]);
    expect(parseLayout(text)[0].groups[0].slots[0]).toEqual({ name: 'x', path: 'D:\\x' });
  });

  test.each([
    ['not JSON', '[{"name":'],
    ['an object', '{"pages":[]}'],
    ['an empty list', '[]'],
    ['a page without groups', '[{"name":"P","groups":[]}]'],
    ['a slot that is no shortcut', '[{"name":"P","groups":[{"name":"G","slots":[7]}]}]'],
    ['a name that is no text', '[{"name":1,"groups":[{"name":"G","slots":[]}]}]'],
  ])('refuses %s', (_, text) => {
    expect(() => parseLayout(text)).toThrow();
  });

  // One stored layout that holds every optional field; each row spoils one field of it.
  function fullLayout(): Record<string, any>[] {
    return [
      {
        name: 'P',
        defaultName: 'home',
        groups: [
          {
            name: 'G',
            slots: [{ name: 'x', path: 'C:\\x.exe', reuse: true, defaultName: 'browser' }, null],
            defaultName: 'apps',
          },
        ],
      },
    ];
  }

  test('the full layout of the table below is accepted as it is', () => {
    expect(parseLayout(JSON.stringify(fullLayout()))).toEqual(fullLayout());
  });

  test.each<[string, (pages: Record<string, any>[]) => void]>([
    ['a page name that is no text', (pages) => (pages[0].name = 1)],
    ['a page default name that is no text', (pages) => (pages[0].defaultName = ['home'])],
    ['groups that are no list', (pages) => (pages[0].groups = { 0: pages[0].groups[0] })],
    ['a group that is no object', (pages) => (pages[0].groups[0] = 'G')],
    ['a group name that is no text', (pages) => (pages[0].groups[0].name = null)],
    ['a group default name that is no text', (pages) => (pages[0].groups[0].defaultName = 3)],
    ['slots that are no list', (pages) => (pages[0].groups[0].slots = 'x')],
    ['a shortcut name that is no text', (pages) => (pages[0].groups[0].slots[0].name = 5)],
    ['a missing path', (pages) => delete pages[0].groups[0].slots[0].path],
    ['a path that is no text', (pages) => (pages[0].groups[0].slots[0].path = ['C:\\x.exe'])],
    ['a reuse that is no boolean', (pages) => (pages[0].groups[0].slots[0].reuse = 'true')],
    ['a reuse of null', (pages) => (pages[0].groups[0].slots[0].reuse = null)],
    ['a shortcut default name that is no text', (pages) => (pages[0].groups[0].slots[0].defaultName = false)],
  ])('refuses %s', (_, spoil) => {
    const pages = fullLayout();
    spoil(pages);
    expect(() => parseLayout(JSON.stringify(pages))).toThrow();
  });
});

describe('record key order of the stored text', () => {
  test('a built page and its groups are written name, defaultName, groups / name, slots, defaultName', () => {
    const [page] = buildDefaultLayout([[0, '@notepad', 'n.exe']], MESSAGES.en);
    expect(Object.keys(page)).toEqual(['name', 'defaultName', 'groups']);
    expect(Object.keys(page.groups[0])).toEqual(['name', 'slots', 'defaultName']);
    expect(Object.keys(page.groups[0].slots[0] as Shortcut)).toEqual(['name', 'defaultName', 'path']);
  });
});
