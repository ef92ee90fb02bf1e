// Rules of the shortcut, group and page editor, the program list and the removal dialog.

import { displayNameFromPath, isProgramPath, type Page, type Shortcut } from './layout';

export type EditorKind = 'shortcut' | 'group' | 'page';

export type ClickMode = 'default' | 'switch' | 'launch';

export interface RunningProgram {
  name: string;
  path: string;
  background: boolean;
}

export function clickModeOf(item: Shortcut | null | undefined): ClickMode {
  if (item?.reuse === true) return 'switch';
  if (item?.reuse === false) return 'launch';
  return 'default';
}

/** The record the editor writes: name, path and, for a program with a click mode, reuse. */
export function shortcutFromEditor(name: string, path: string, mode: ClickMode): Shortcut {
  const record: Shortcut = { name: name.trim(), path: path.trim() };
  if (isProgramPath(path) && mode !== 'default') record.reuse = mode === 'switch';
  return record;
}

function holdsShortcut(page: Page): boolean {
  return page.groups.some((group) => group.slots.some((slot) => slot !== null));
}

export function canRemove(kind: EditorKind, pages: Page[], currentPage: Page): boolean {
  if (kind === 'shortcut') return true;
  if (kind === 'group') return currentPage.groups.length > 1;
  return pages.length > 1 && !holdsShortcut(currentPage);
}

/** Names typed into the editor are at most this long. */
export const NAME_LIMIT = 80;

/**
 * The name field's limit once the editor itself has filled in `filled`: a longer name that
 * arrived another way (a dropped file, a suggestion, a browsed or running program) can be kept
 * and edited down, never grown; a typed name stays within the limit.
 */
export function nameLimit(filled: string): number {
  return Math.max(NAME_LIMIT, filled.length);
}

/** A browsed path names the shortcut unless the user typed a name of their own. */
export function nameAfterBrowse(name: string, oldPath: string, newPath: string): string {
  return name === '' || name === displayNameFromPath(oldPath) ? displayNameFromPath(newPath) : name;
}

const byName = new Intl.Collator('ru');
const byPath = new Intl.Collator();

export function sortPrograms(programs: RunningProgram[]): RunningProgram[] {
  return [...programs].sort(
    (a, b) => byName.compare(a.name, b.name) || byPath.compare(a.path, b.path),
  );
}

export function filterPrograms(programs: RunningProgram[], search: string): RunningProgram[] {
  const query = search.trim().toLowerCase();
  return programs.filter((program) =>
    `${program.name} ${program.path}`.toLowerCase().includes(query),
  );
}

/** Puts a name in place of "{name}", taken literally. */
export function fillName(template: string, name: string): string {
  const at = template.indexOf('{name}');
  return at < 0 ? template : template.slice(0, at) + name + template.slice(at + '{name}'.length);
}
