// Window-wide keys, pointer drags and files dropped from outside: the rules, free of the
// component so that they can be read and tested on their own.

import {
  displayNameFromPath,
  placeItem,
  type Group,
  type Page,
  type Shortcut,
  type SlotRef,
} from './layout';
import type { DragState } from './dragState';

export const DRAG_THRESHOLD = 6;
export const SCROLL_BAND = 48;
export const SCROLL_STEP = 18;
export const SCROLL_INTERVAL = 16;

export function armDrag(x: number, y: number, g: number, i = -1): DragState {
  return { g, i, x, y, active: false, to: -1, slot: -1, cancelled: false };
}

/** A drag becomes active once the pointer is 6 px or more from where the button went down. */
export function reachesThreshold(drag: DragState, x: number, y: number): boolean {
  return Math.hypot(x - drag.x, y - drag.y) >= DRAG_THRESHOLD;
}

export interface Hit {
  g: number;
  i: number;
}

function attributeNumber(element: Element | null, name: string): number {
  const carrier = element?.closest(`[${name}]`);
  const value = carrier ? Number(carrier.getAttribute(name)) : NaN;
  return Number.isInteger(value) ? value : -1;
}

/** The data-g and data-i under a point, each from the element there or its nearest ancestor. */
export function hitTest(doc: Document, x: number, y: number): Hit {
  const element = doc.elementFromPoint(x, y);
  return { g: attributeNumber(element, 'data-g'), i: attributeNumber(element, 'data-i') };
}

/** How far the simple view scrolls in one auto-scroll step while the pointer is at y. */
export function autoScrollDelta(y: number, viewportHeight: number): number {
  if (y < SCROLL_BAND) return -SCROLL_STEP;
  if (y > viewportHeight - SCROLL_BAND) return SCROLL_STEP;
  return 0;
}

// ---- keys --------------------------------------------------------------------------------

export interface WindowKey {
  key: string;
  repeat: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  /** The key was typed in the grouped view's search box. */
  inSearchBox: boolean;
}

export interface KeyContext {
  simpleMode: boolean;
  dragging: boolean;
  searchText: string;
}

export type WindowKeyAction =
  | 'none'
  | 'swallow'
  | 'toggleView'
  | 'cancelDrag'
  | 'dropDrag'
  | 'clearSearch'
  | 'dismiss'
  | 'launchFirst'
  | 'previousPage'
  | 'nextPage'
  | 'focusSearch';

/** What a key pressed outside every dialog does; 'swallow' only prevents the default. */
export function windowKeyAction(event: WindowKey, context: KeyContext): WindowKeyAction {
  if (event.key === 'F2') return event.repeat ? 'swallow' : 'toggleView';
  if (event.key === 'Escape') {
    if (context.dragging) return context.simpleMode ? 'cancelDrag' : 'dropDrag';
    if (!context.simpleMode && context.searchText !== '') return 'clearSearch';
    return 'dismiss';
  }
  if (context.simpleMode) return 'none';
  if (event.key === 'Enter') return event.inSearchBox ? 'launchFirst' : 'none';
  if (event.ctrlKey && event.key === 'ArrowLeft') return 'previousPage';
  if (event.ctrlKey && event.key === 'ArrowRight') return 'nextPage';
  const printable = [...event.key].length === 1 && event.key !== ' ';
  if (printable && !event.ctrlKey && !event.altKey && !event.metaKey && !event.inSearchBox) {
    return 'focusSearch';
  }
  return 'none';
}

/** The page index one step to either side, wrapping around both ends. */
export function stepPage(index: number, step: -1 | 1, count: number): number {
  return (index + step + count) % count;
}

/** The shortcut that Enter in the search box launches. */
export function firstLaunchable(
  hits: Shortcut[],
  page: Page,
  hasQuery: boolean,
): Shortcut | null {
  if (hasQuery) return hits[0] ?? null;
  for (const group of page.groups) {
    for (const item of group.slots) if (item) return item;
  }
  return null;
}

// ---- files from outside ------------------------------------------------------------------

/** The group that dropped files go into: a tile's own group in the simple view, else the group
 *  under the pointer or the current page's first group. */
export function dropTargetGroup(
  simpleMode: boolean,
  allItems: SlotRef[],
  currentPage: Page,
  g: number,
): Group {
  const tile = simpleMode && g >= 0 ? allItems[g] : undefined;
  if (tile) return tile.page.groups[tile.g];
  return currentPage.groups[Math.max(0, g)] ?? currentPage.groups[0];
}

/** Places each path, in order; only the first may take the slot under the pointer. */
export function placeDroppedPaths(group: Group, paths: string[], slot: number): void {
  let asked = slot;
  for (const path of paths) {
    placeItem(group, { path, name: displayNameFromPath(path) }, asked);
    asked = -1;
  }
}
