// The window's own handlers: keys, pointer drags with their auto-scroll, files dropped from
// outside and right clicks on the background. The state lives in the root component; this
// module reads and writes it through the host object.

import type { FileDragEvent } from './bridge';
import type { DragState } from './dragState';
import {
  SCROLL_INTERVAL,
  armDrag,
  autoScrollDelta,
  dropTargetGroup,
  firstLaunchable,
  hitTest,
  placeDroppedPaths,
  reachesThreshold,
  stepPage,
  windowKeyAction,
} from './interaction';
import { swapInPage, swapSlotRefs, type Page, type Shortcut, type SlotRef } from './layout';
import type { SearchResult } from './search';

export interface InputHost {
  readonly simpleMode: boolean;
  activeDrag: DragState | null;
  suppressClick: boolean;
  externalDragActive: boolean;
  searchText: string;
  readonly searchQuery: string;
  readonly searchResults: SearchResult[];
  readonly allItems: SlotRef[];
  readonly pages: Page[];
  currentPageIndex: number;
  readonly currentPage: Page;
  readonly viewportHeight: number;
  readonly searchInput: HTMLInputElement | undefined;
  isDialogOpen(): boolean;
  toggleView(): void;
  dismissWindow(): void;
  launchItem(item: Shortcut, shift: boolean): void;
  resetTransientState(): void;
  saveLayout(): void;
}

export interface WindowInput {
  startDrag(event: PointerEvent, g: number, i?: number): void;
  onWindowKeyDown(event: KeyboardEvent): void;
  onPointerMove(event: PointerEvent): void;
  finishDrag(): void;
  dropDrag(): void;
  onExternalDrop(event: FileDragEvent): void;
  onBackgroundContextMenu(event: MouseEvent): void;
}

export function createWindowInput(host: InputHost): WindowInput {
  let scrollTimer: ReturnType<typeof setInterval> | undefined;

  function stopAutoScroll(): void {
    clearInterval(scrollTimer);
    scrollTimer = undefined;
  }

  function updateDropTarget(drag: DragState): void {
    const hit = hitTest(document, drag.x, drag.y);
    drag.to = hit.g;
    drag.slot = hit.i;
  }

  function autoScrollStep(): void {
    const drag = host.activeDrag;
    if (!drag || !drag.active || drag.cancelled || !host.simpleMode) {
      stopAutoScroll();
      return;
    }
    const delta = autoScrollDelta(drag.y, host.viewportHeight);
    if (delta === 0) return;
    window.scrollBy(0, delta);
    // The content moved under a pointer that stayed where it was.
    updateDropTarget(drag);
  }

  function startDrag(event: PointerEvent, g: number, i = -1): void {
    if (event.button !== 0) return;
    host.activeDrag = armDrag(event.clientX, event.clientY, g, i);
  }

  function onPointerMove(event: PointerEvent): void {
    const drag = host.activeDrag;
    if (!drag || drag.cancelled) return;
    if (!drag.active && !reachesThreshold(drag, event.clientX, event.clientY)) return;
    drag.active = true;
    drag.x = event.clientX;
    drag.y = event.clientY;
    updateDropTarget(drag);
    if (host.simpleMode && scrollTimer === undefined) {
      scrollTimer = setInterval(autoScrollStep, SCROLL_INTERVAL);
    }
  }

  function dropDrag(): void {
    host.activeDrag = null;
    stopAutoScroll();
  }

  function finishDrag(): void {
    const drag = host.activeDrag;
    if (drag && (drag.active || drag.cancelled)) {
      // Only the click that this very release produces is swallowed.
      host.suppressClick = true;
      setTimeout(() => (host.suppressClick = false), 0);
      if (!drag.cancelled && drag.to >= 0) {
        if (host.simpleMode) {
          const from = host.allItems[drag.g];
          const to = host.allItems[drag.to];
          if (from && to) swapSlotRefs(from, to);
        } else {
          swapInPage(host.currentPage, drag.g, drag.i, drag.to, drag.slot);
        }
        host.saveLayout();
      }
    }
    dropDrag();
  }

  function onWindowKeyDown(event: KeyboardEvent): void {
    if (host.isDialogOpen()) return;
    const action = windowKeyAction(
      {
        key: event.key,
        repeat: event.repeat,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        inSearchBox: host.searchInput !== undefined && event.target === host.searchInput,
      },
      { simpleMode: host.simpleMode, dragging: host.activeDrag !== null, searchText: host.searchText },
    );
    switch (action) {
      case 'swallow':
        event.preventDefault();
        break;
      case 'toggleView':
        event.preventDefault();
        host.toggleView();
        break;
      case 'cancelDrag':
        if (host.activeDrag) host.activeDrag.cancelled = true;
        stopAutoScroll();
        break;
      case 'dropDrag':
        dropDrag();
        break;
      case 'clearSearch':
        host.searchText = '';
        break;
      case 'dismiss':
        host.dismissWindow();
        break;
      case 'launchFirst': {
        const hits = host.searchResults.map((result) => result.item);
        const item = firstLaunchable(hits, host.currentPage, host.searchQuery !== '');
        if (item) host.launchItem(item, event.shiftKey);
        break;
      }
      case 'previousPage':
      case 'nextPage':
        host.currentPageIndex = stepPage(
          host.currentPageIndex,
          action === 'nextPage' ? 1 : -1,
          host.pages.length,
        );
        host.resetTransientState();
        break;
      case 'focusSearch':
        host.searchInput?.focus();
        break;
      case 'none':
        break;
    }
  }

  function onExternalDrop(event: FileDragEvent): void {
    if (host.isDialogOpen() || host.searchQuery !== '') return;
    host.externalDragActive = event.kind === 'enter' || event.kind === 'over';
    if (event.kind !== 'drop') return;
    const ratio = window.devicePixelRatio || 1;
    const position = event.position ?? { x: -1, y: -1 };
    const hit = hitTest(document, position.x / ratio, position.y / ratio);
    const group = dropTargetGroup(host.simpleMode, host.allItems, host.currentPage, hit.g);
    placeDroppedPaths(group, event.paths, hit.i);
    host.saveLayout();
  }

  function onBackgroundContextMenu(event: MouseEvent): void {
    if (event.defaultPrevented || host.isDialogOpen()) return;
    event.preventDefault();
    if (!host.activeDrag) host.toggleView();
  }

  return {
    startDrag,
    onWindowKeyDown,
    onPointerMove,
    finishDrag,
    dropDrag,
    onExternalDrop,
    onBackgroundContextMenu,
  };
}
