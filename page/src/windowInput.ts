// The window's own handlers: keys, pointer drags with their auto-scroll, files dropped from
// outside and right clicks on the background. They read and write the launcher state.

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
import type { Launcher } from './launcher.svelte';
import { swapInPage, swapSlotRefs } from './layout';

export interface WindowInput {
  startDrag(event: PointerEvent, g: number, i?: number): void;
  onWindowKeyDown(event: KeyboardEvent): void;
  onPointerMove(event: PointerEvent): void;
  finishDrag(): void;
  dropDrag(): void;
  onExternalDrop(event: FileDragEvent): void;
  onBackgroundContextMenu(event: MouseEvent): void;
}

export function createWindowInput(app: Launcher): WindowInput {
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
    const drag = app.activeDrag;
    if (!drag || !drag.active || drag.cancelled || !app.simpleMode) {
      stopAutoScroll();
      return;
    }
    const delta = autoScrollDelta(drag.y, app.viewportHeight);
    if (delta === 0) return;
    window.scrollBy(0, delta);
    // The content moved under a pointer that stayed where it was.
    updateDropTarget(drag);
  }

  function startDrag(event: PointerEvent, g: number, i = -1): void {
    if (event.button !== 0) return;
    app.activeDrag = armDrag(event.clientX, event.clientY, g, i);
  }

  function onPointerMove(event: PointerEvent): void {
    const drag = app.activeDrag;
    if (!drag || drag.cancelled) return;
    if (!drag.active && !reachesThreshold(drag, event.clientX, event.clientY)) return;
    drag.active = true;
    drag.x = event.clientX;
    drag.y = event.clientY;
    updateDropTarget(drag);
    if (app.simpleMode && scrollTimer === undefined) {
      scrollTimer = setInterval(autoScrollStep, SCROLL_INTERVAL);
    }
  }

  function dropDrag(): void {
    app.activeDrag = null;
    stopAutoScroll();
  }

  function finishDrag(): void {
    const drag = app.activeDrag;
    if (drag && (drag.active || drag.cancelled)) {
      // Only the click that this very release produces is swallowed.
      app.suppressClick = true;
      setTimeout(() => (app.suppressClick = false), 0);
      if (!drag.cancelled && drag.to >= 0) {
        if (app.simpleMode) {
          const from = app.allItems[drag.g];
          const to = app.allItems[drag.to];
          if (from && to) swapSlotRefs(from, to);
        } else {
          swapInPage(app.currentPage, drag.g, drag.i, drag.to, drag.slot);
        }
        app.saveLayout();
      }
    }
    dropDrag();
  }

  function onWindowKeyDown(event: KeyboardEvent): void {
    if (app.isDialogOpen()) return;
    const action = windowKeyAction(
      {
        key: event.key,
        repeat: event.repeat,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        inSearchBox: app.searchInput !== undefined && event.target === app.searchInput,
      },
      { simpleMode: app.simpleMode, dragging: app.activeDrag !== null, searchText: app.searchText },
    );
    switch (action) {
      case 'swallow':
        event.preventDefault();
        break;
      case 'toggleView':
        event.preventDefault();
        void app.toggleView();
        break;
      case 'cancelDrag':
        if (app.activeDrag) app.activeDrag.cancelled = true;
        stopAutoScroll();
        break;
      case 'dropDrag':
        dropDrag();
        break;
      case 'clearSearch':
        app.searchText = '';
        break;
      case 'dismiss':
        app.dismissWindow();
        break;
      case 'launchFirst': {
        const hits = app.searchResults.map((result) => result.item);
        const item = firstLaunchable(hits, app.currentPage, app.searchQuery !== '');
        if (item) void app.launchItem(item, event.shiftKey);
        break;
      }
      case 'previousPage':
      case 'nextPage':
        app.currentPageIndex = stepPage(
          app.currentPageIndex,
          action === 'nextPage' ? 1 : -1,
          app.pages.length,
        );
        app.resetTransientState();
        break;
      case 'focusSearch':
        app.searchInput?.focus();
        break;
      case 'none':
        break;
    }
  }

  function onExternalDrop(event: FileDragEvent): void {
    if (app.isDialogOpen() || app.searchQuery !== '') return;
    app.externalDragActive = event.kind === 'enter' || event.kind === 'over';
    if (event.kind !== 'drop') return;
    const ratio = window.devicePixelRatio || 1;
    const position = event.position ?? { x: -1, y: -1 };
    const hit = hitTest(document, position.x / ratio, position.y / ratio);
    const group = dropTargetGroup(app.simpleMode, app.allItems, app.currentPage, hit.g);
    placeDroppedPaths(group, event.paths, hit.i);
    app.saveLayout();
  }

  function onBackgroundContextMenu(event: MouseEvent): void {
    if (event.defaultPrevented || app.isDialogOpen()) return;
    event.preventDefault();
    if (!app.activeDrag) void app.toggleView();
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
