// The item's icon and running-window badge, kept up to date on the button that shows the item.
// The button's markup starts with the file glyph's `fallback` element; these attachments put the
// host's icon in its place once `icons` holds one, and the `running` badge after it while the
// program has windows. One attachment per item instead of a block for each piece: a view draws
// hundreds of items, and those two blocks were a large part of drawing each.
import type { Attachment } from 'svelte/attachments';
import { BACKGROUND_WINDOW_ID } from '../hostTypes';
import type { Launcher } from '../launcher.svelte';
import type { Shortcut } from '../layout';

/** The fallback element that an icon replaced, so that it comes back if the icon goes. */
const fallbacks = new WeakMap<Element, Element>();

/** Shows the item's icon or its fallback as the owner's first element, and returns it. */
function showIcon(owner: Element, app: Launcher, item: Shortcut): Element {
  const url = Object.hasOwn(app.icons, item.path) ? app.icons[item.path] : '';
  const shown = owner.firstElementChild as Element;
  if (shown instanceof HTMLImageElement) {
    if (url) {
      if (shown.getAttribute('src') !== url) shown.src = url;
      return shown;
    }
    const fallback = fallbacks.get(shown) as Element;
    shown.replaceWith(fallback);
    return fallback;
  }
  if (!url) return shown;
  const image = document.createElement('img');
  image.src = url;
  image.alt = '';
  image.draggable = false;
  fallbacks.set(image, shown);
  shown.replaceWith(image);
  return image;
}

/** Shows the item's badge right after its icon while its program has windows, else none. */
function showBadge(icon: Element, app: Launcher, item: Shortcut): void {
  const windows = Object.hasOwn(app.runningWindows, item.path) ? app.runningWindows[item.path] : [];
  const next = icon.nextElementSibling;
  const present = next?.classList.contains('running') ? next : null;
  if (windows.length === 0) {
    present?.remove();
    return;
  }
  let badge = present;
  if (!badge) {
    badge = document.createElement('span');
    badge.className = 'running';
    badge.setAttribute('role', 'img');
    icon.after(badge);
  }
  const label =
    windows[0].id === BACKGROUND_WINDOW_ID
      ? app.texts.background
      : `${app.texts.windowCount} ${windows.length}`;
  badge.setAttribute('aria-label', label);
  badge.textContent = windows.length > 1 ? String(windows.length) : '';
}

/** The icon alone, where an item is shown without its badge (drag image, window picker). */
export function itemIcon(app: Launcher, item: Shortcut): Attachment<HTMLElement> {
  return (owner) => {
    showIcon(owner, app, item);
  };
}

/** The icon and the badge of a tile, slot or search hit. */
export function itemIconAndBadge(app: Launcher, item: Shortcut): Attachment<HTMLElement> {
  return (owner) => showBadge(showIcon(owner, app, item), app, item);
}
