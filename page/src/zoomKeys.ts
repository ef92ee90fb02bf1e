// Zoom keys of the page's browser. The WebView2 host turns them off in its settings; in the
// loopback host's browser window the page stops them itself.

// Chromium zooms on Ctrl with these keys: by the character typed (the number pad's included),
// and by the physical key, which some layouts give another character.
const ZOOM_CODES = new Set(['Equal', 'Minus', 'Digit0']);
const ZOOM_KEYS = new Set(['+', '=', '-', '_', '0']);

/** Ctrl alone (Shift allowed) with a zoom key; AltGr, reported with Ctrl, types characters. */
export function isZoomKey(event: KeyboardEvent): boolean {
  if (!event.ctrlKey || event.altKey || event.metaKey) return false;
  return ZOOM_CODES.has(event.code) || ZOOM_KEYS.has(event.key);
}

/** The page runs on the loopback host when the WebView2 bridge object is absent. */
export function onLoopbackHost(view: Window): boolean {
  return (view as Window & { chrome?: { webview?: unknown } }).chrome?.webview === undefined;
}

/** Prevents zooming by keys and by Ctrl+wheel; the key events still reach the page. */
export function stopZoomKeys(view: Window): void {
  view.addEventListener(
    'keydown',
    (event) => {
      if (isZoomKey(event)) event.preventDefault();
    },
    true,
  );
  view.addEventListener(
    'wheel',
    (event) => {
      if (event.ctrlKey) event.preventDefault();
    },
    { capture: true, passive: false },
  );
}
