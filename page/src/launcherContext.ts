// What the root component shares with the views and the pieces they repeat per item.
import { getContext, setContext } from 'svelte';
import type { DragState } from './dragState';
import type { OpenWindowMap } from './hostTypes';
import type { Page, Shortcut } from './layout';
import type { Messages } from './messages';

export type EditorKind = 'shortcut' | 'group' | 'page';

export interface LauncherContext {
  readonly texts: Messages;
  readonly icons: Readonly<Record<string, string>>;
  readonly runningWindows: OpenWindowMap;
  readonly activeDrag: DragState | null;
  readonly externalDragActive: boolean;
  launchItem(item: Shortcut, shift: boolean, selected?: string | null): void;
  openWindowPicker(event: MouseEvent, item: Shortcut): void;
  openEditor(kind: EditorKind, group?: number, slot?: number, editing?: boolean, page?: Page): void;
  requestRemoval(group: number, slot?: number, page?: Page): void;
  startDrag(event: PointerEvent, g: number, i?: number): void;
}

const KEY = Symbol('launcher');

export function setLauncherContext(context: LauncherContext): void {
  setContext(KEY, context);
}

export function launcher(): LauncherContext {
  return getContext<LauncherContext>(KEY);
}
