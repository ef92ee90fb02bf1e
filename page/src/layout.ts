// The layout: pages of named groups of slots. Every operation changes the tree in place and
// writes nothing; the caller saves the whole tree afterwards.

export interface Shortcut {
  name: string;
  path: string;
  reuse?: boolean;
  defaultName?: string;
}

export type Slot = Shortcut | null;

export interface Group {
  name: string;
  slots: Slot[];
  defaultName?: string;
}

export interface Page {
  name: string;
  defaultName?: string;
  groups: Group[];
}

export interface SlotRef {
  page: Page;
  g: number;
  i: number;
  item: Shortcut;
}

/** One first-run proposal: group index (0 programs, 1 folders), name, path. */
export type Suggestion = [number, string, string];

export type MessageTable = Readonly<Record<string, string>>;

const GROUP_SIZE = 9;
const ROW = 3;
const SUGGESTED_NAME_KEYS = ['browser', 'explorer', 'notepad', 'calculator', 'home'];

export function flattenItems(pages: Page[]): SlotRef[] {
  const refs: SlotRef[] = [];
  for (const page of pages) {
    page.groups.forEach((group, g) => {
      group.slots.forEach((item, i) => {
        if (item) refs.push({ page, g, i, item });
      });
    });
  }
  return refs;
}

export function swapSlotRefs(a: SlotRef, b: SlotRef): void {
  const first = a.page.groups[a.g].slots;
  const second = b.page.groups[b.g].slots;
  const held = first[a.i];
  first[a.i] = second[b.i];
  second[b.i] = held;
}

export function swapInPage(
  page: Page,
  fromGroup: number,
  fromSlot: number,
  toGroup: number,
  toSlot: number,
): void {
  const groups = page.groups;
  if (!groups[fromGroup] || !groups[toGroup]) return;
  if (fromSlot < 0) {
    [groups[fromGroup], groups[toGroup]] = [groups[toGroup], groups[fromGroup]];
    return;
  }
  if (toSlot < 0) return;
  const source = groups[fromGroup].slots;
  const target = groups[toGroup].slots;
  if (fromSlot >= source.length || toSlot >= target.length) return;
  const held = source[fromSlot];
  source[fromSlot] = target[toSlot] ?? null;
  target[toSlot] = held;
}

export function clearSlot(page: Page, group: number, slot: number): boolean {
  const slots = page.groups[group]?.slots;
  if (!slots || !slots[slot]) return false;
  slots[slot] = null;
  return true;
}

export function newGroup(name: string): Group {
  return { name, slots: Array<Slot>(GROUP_SIZE).fill(null) };
}

export function removeGroup(page: Page, group: number): boolean {
  if (page.groups.length <= 1 || group < 0 || group >= page.groups.length) return false;
  page.groups.splice(group, 1);
  return true;
}

/** Puts the item into the asked slot when it is free, else the first free one; grows by a row. */
export function placeItem(group: Group, item: Shortcut, asked = -1): number {
  const slots = group.slots;
  if (asked >= 0 && asked < slots.length && !slots[asked]) {
    slots[asked] = item;
    return asked;
  }
  let index = slots.findIndex((slot) => !slot);
  if (index < 0) {
    index = slots.length;
    for (let k = 0; k < ROW; k += 1) slots.push(null);
  }
  slots[index] = item;
  return index;
}

export function displayNameFromPath(path: string): string {
  const pieces = path.split(/[\\/]/);
  const last = pieces[pieces.length - 1].replace(/\.(exe|lnk|url)$/i, '');
  return last === '' ? path : last;
}

export function isProgramPath(path: string): boolean {
  return /\.(exe|lnk)$/i.test(path.trim());
}

function ownText(texts: MessageTable, key: string): string | undefined {
  return Object.hasOwn(texts, key) ? texts[key] : undefined;
}

function localizeName(record: { name: string; defaultName?: string }, texts: MessageTable): void {
  if (record.defaultName === undefined) return;
  const text = ownText(texts, record.defaultName);
  if (text !== undefined) record.name = text;
}

export function localizeDefaultNames(pages: Page[], texts: MessageTable): void {
  for (const page of pages) {
    localizeName(page, texts);
    for (const group of page.groups) {
      localizeName(group, texts);
      for (const item of group.slots) if (item) localizeName(item, texts);
    }
  }
}

function namedGroup(texts: MessageTable, key: string): Group {
  const group = newGroup(texts[key]);
  group.defaultName = key;
  return group;
}

export function buildDefaultLayout(suggestions: Suggestion[], texts: MessageTable): Page[] {
  const groups = [namedGroup(texts, 'apps'), namedGroup(texts, 'folders')];
  for (const [index, name, path] of suggestions) {
    const key = name.startsWith('@') ? name.slice(1) : '';
    const item: Shortcut = SUGGESTED_NAME_KEYS.includes(key)
      ? { name: texts[key], defaultName: key, path }
      : { name, path };
    placeItem(groups[index === 1 ? 1 : 0], item);
  }
  return [{ name: texts.home, defaultName: 'home', groups }];
}

export function filledCount(group: Group): number {
  return group.slots.reduce((count, slot) => (slot ? count + 1 : count), 0);
}

function isShortcut(value: unknown): value is Shortcut {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.name === 'string' &&
    typeof record.path === 'string' &&
    (record.reuse === undefined || typeof record.reuse === 'boolean') &&
    (record.defaultName === undefined || typeof record.defaultName === 'string')
  );
}

function isGroup(value: unknown): value is Group {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.name === 'string' &&
    Array.isArray(record.slots) &&
    record.slots.every((slot) => slot === null || isShortcut(slot)) &&
    (record.defaultName === undefined || typeof record.defaultName === 'string')
  );
}

function isPage(value: unknown): value is Page {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.name === 'string' &&
    Array.isArray(record.groups) &&
    record.groups.length > 0 &&
    record.groups.every(isGroup) &&
    (record.defaultName === undefined || typeof record.defaultName === 'string')
  );
}

/** Parses stored layout text; throws when it is no JSON or breaks the layout's shape. */
export function parseLayout(text: string): Page[] {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value) || value.length === 0 || !value.every(isPage)) {
    throw new Error('The stored layout is not a list of pages with groups');
  }
  return value;
}
