// The clicks, right clicks and pointer downs on the items of a view, taken once by the element
// that holds them rather than by each of hundreds of buttons. They still act before the window's
// own handlers, which the right click on the background relies on.
import type { Launcher } from '../launcher.svelte';
import type { SlotRef } from '../layout';

export interface ItemEvents {
  onclick(event: MouseEvent): void;
  oncontextmenu(event: MouseEvent): void;
  onpointerdown(event: PointerEvent): void;
}

/**
 * Handlers for a view whose items sit in `cell` elements, each holding the item's button first,
 * then its edit and remove buttons. `itemOf` names the item of a cell (null for an empty slot,
 * whose button handles its own click); `startDrag` arms the drag of a cell's item.
 */
export function itemEvents(
  app: Launcher,
  itemOf: (cell: HTMLElement) => SlotRef | null,
  startDrag: (event: PointerEvent, cell: HTMLElement) => void,
): ItemEvents {
  function reached(event: Event): { button: Element; cell: HTMLElement; ref: SlotRef } | null {
    const button = (event.target as Element).closest('button');
    const cell = button?.parentElement;
    if (!button || !cell?.classList.contains('cell')) return null;
    const ref = itemOf(cell);
    return ref && { button, cell, ref };
  }
  return {
    onclick(event) {
      const hit = reached(event);
      if (!hit) return;
      const { button, ref } = hit;
      if (button.classList.contains('edit-shortcut')) {
        app.editor.openEditor('shortcut', ref.g, ref.i, true, ref.page);
      } else if (button.classList.contains('remove-shortcut')) {
        app.editor.requestRemoval(ref.g, ref.i, ref.page);
      } else {
        void app.launchItem(ref.item, event.shiftKey);
      }
    },
    oncontextmenu(event) {
      const hit = reached(event);
      if (hit) void app.openWindowPicker(event, hit.ref.item);
    },
    onpointerdown(event) {
      const hit = reached(event);
      if (hit && hit.button === hit.cell.firstElementChild) startDrag(event, hit.cell);
    },
  };
}
