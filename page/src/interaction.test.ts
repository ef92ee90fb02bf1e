import { describe, expect, it } from 'vitest';
import {
  armDrag,
  autoScrollDelta,
  dropTargetGroup,
  firstLaunchable,
  placeDroppedPaths,
  reachesThreshold,
  stepPage,
  windowKeyAction,
  type KeyContext,
  type WindowKey,
} from './interaction';
import { flattenItems, newGroup, type Page, type Shortcut } from './layout';

function key(k: string, extra: Partial<WindowKey> = {}): WindowKey {
  return { key: k, repeat: false, ctrlKey: false, altKey: false, metaKey: false, inSearchBox: false, ...extra };
}
const simple: KeyContext = { simpleMode: true, dragging: false, searchText: '' };
const grouped: KeyContext = { simpleMode: false, dragging: false, searchText: '' };

describe('window keys', () => {
  it.each<[string, WindowKey, KeyContext, string]>([
    ['F2 simple', key('F2'), simple, 'toggleView'],
    ['F2 grouped', key('F2'), grouped, 'toggleView'],
    ['F2 repeat', key('F2', { repeat: true }), grouped, 'swallow'],
    ['Escape simple, dragging', key('Escape'), { ...simple, dragging: true }, 'cancelDrag'],
    ['Escape simple', key('Escape'), simple, 'dismiss'],
    ['Escape grouped, dragging', key('Escape'), { ...grouped, dragging: true, searchText: 'x' }, 'dropDrag'],
    ['Escape grouped, search', key('Escape'), { ...grouped, searchText: ' ' }, 'clearSearch'],
    ['Escape grouped', key('Escape'), grouped, 'dismiss'],
    ['Enter in search box', key('Enter', { inSearchBox: true }), grouped, 'launchFirst'],
    ['Enter on a button', key('Enter'), grouped, 'none'],
    ['Enter simple', key('Enter', { inSearchBox: true }), simple, 'none'],
    ['Ctrl+Left', key('ArrowLeft', { ctrlKey: true, altKey: true }), grouped, 'previousPage'],
    ['Ctrl+Right', key('ArrowRight', { ctrlKey: true, inSearchBox: true }), grouped, 'nextPage'],
    ['Ctrl+Right simple', key('ArrowRight', { ctrlKey: true }), simple, 'none'],
    ['plain Right', key('ArrowRight'), grouped, 'none'],
    ['letter', key('a'), grouped, 'focusSearch'],
    ['shifted letter', key('Ä'), grouped, 'focusSearch'],
    ['letter in search box', key('a', { inSearchBox: true }), grouped, 'none'],
    ['letter simple', key('a'), simple, 'none'],
    ['Ctrl+letter', key('a', { ctrlKey: true }), grouped, 'none'],
    ['Alt+letter', key('a', { altKey: true }), grouped, 'none'],
    ['Meta+letter', key('a', { metaKey: true }), grouped, 'none'],
    ['space', key(' '), grouped, 'none'],
    ['Tab', key('Tab'), grouped, 'none'],
  ])('%s', (_name, event, context, action) => {
    expect(windowKeyAction(event, context)).toBe(action);
  });

  it('page steps wrap around both ends', () => {
    expect(stepPage(0, -1, 3)).toBe(2);
    expect(stepPage(2, 1, 3)).toBe(0);
    expect(stepPage(1, 1, 3)).toBe(2);
  });
});

describe('drag threshold and auto-scroll', () => {
  it('5 px is a click, 6 px a drag', () => {
    const drag = armDrag(100, 100, 0);
    expect(reachesThreshold(drag, 103, 104)).toBe(false);
    expect(reachesThreshold(drag, 105, 100)).toBe(false);
    expect(reachesThreshold(drag, 100, 106)).toBe(true);
    expect(reachesThreshold(drag, 104, 103)).toBe(false);
  });

  it.each([
    [47, -18],
    [48, 0],
    [552, 0],
    [553, 18],
  ])('pointer at y %d scrolls by %d in a 600 px window', (y, delta) => {
    expect(autoScrollDelta(y, 600)).toBe(delta);
  });
});

function item(name: string): Shortcut {
  return { name, path: `C:\\${name}.exe` };
}

describe('files from outside', () => {
  it('three files on an occupied slot of a full group take slots 9 to 11', () => {
    const group = newGroup('Apps');
    group.slots = group.slots.map((_, i) => item(`a${i}`));
    placeDroppedPaths(group, ['C:\\x\\One.EXE', 'D:\\Notes.txt', 'E:\\Folder\\'], 4);
    expect(group.slots).toHaveLength(12);
    expect(group.slots.slice(9)).toEqual([
      { path: 'C:\\x\\One.EXE', name: 'One' },
      { path: 'D:\\Notes.txt', name: 'Notes.txt' },
      { path: 'E:\\Folder\\', name: 'E:\\Folder\\' },
    ]);
    expect(Object.keys(group.slots[9]!)).toEqual(['path', 'name']);
  });

  it('only the first file takes the empty slot under the pointer', () => {
    const group = newGroup('Apps');
    group.slots[0] = item('a');
    placeDroppedPaths(group, ['C:\\one.exe', 'C:\\two.exe'], 5);
    expect(group.slots[5]?.name).toBe('one');
    expect(group.slots[1]?.name).toBe('two');
  });

  it('picks the tile\'s own group in the simple view, the pointed group otherwise', () => {
    const first: Page = { name: 'A', groups: [newGroup('g0'), newGroup('g1')] };
    const second: Page = { name: 'B', groups: [newGroup('h0'), newGroup('h1')] };
    second.groups[1].slots[2] = item('x');
    first.groups[0].slots[0] = item('y');
    const all = flattenItems([first, second]);
    expect(dropTargetGroup(true, all, first, 1).name).toBe('h1');
    expect(dropTargetGroup(true, all, first, -1).name).toBe('g0');
    expect(dropTargetGroup(false, all, first, 1).name).toBe('g1');
    expect(dropTargetGroup(false, all, first, -1).name).toBe('g0');
  });

  it('Enter launches the first hit, else the first filled slot of the page', () => {
    const page: Page = { name: 'A', groups: [newGroup('g0'), newGroup('g1')] };
    page.groups[1].slots[4] = item('later');
    expect(firstLaunchable([], page, false)?.name).toBe('later');
    expect(firstLaunchable([], page, true)).toBeNull();
    expect(firstLaunchable([item('hit')], page, true)?.name).toBe('hit');
  });
});
