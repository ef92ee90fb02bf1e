import { describe, expect, test } from 'vitest';
import { isZoomKey, onLoopbackHost, stopZoomKeys } from './zoomKeys';

type Keys = Pick<KeyboardEventInit, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>;

describe('zoom keys', () => {
  test.each<[string, Keys, boolean]>([
    ['Ctrl+=', { key: '=', code: 'Equal', ctrlKey: true }, true],
    ['Ctrl+Shift+= (Ctrl++)', { key: '+', code: 'Equal', ctrlKey: true, shiftKey: true }, true],
    ['Ctrl++ where plus is a key of its own', { key: '+', code: 'BracketRight', ctrlKey: true }, true],
    ['Ctrl+numpad plus', { key: '+', code: 'NumpadAdd', ctrlKey: true }, true],
    ['Ctrl+-', { key: '-', code: 'Minus', ctrlKey: true }, true],
    ['Ctrl+numpad minus', { key: '-', code: 'NumpadSubtract', ctrlKey: true }, true],
    ['Ctrl+0', { key: '0', code: 'Digit0', ctrlKey: true }, true],
    ['Ctrl+0 of a layout that types another character there', { key: 'à', code: 'Digit0', ctrlKey: true }, true],
    ['Ctrl+numpad 0', { key: '0', code: 'Numpad0', ctrlKey: true }, true],
    ['= without Ctrl', { key: '=', code: 'Equal' }, false],
    ['0 without Ctrl', { key: '0', code: 'Digit0' }, false],
    ['Ctrl+9', { key: '9', code: 'Digit9', ctrlKey: true }, false],
    ['AltGr+0 typing a brace', { key: '}', code: 'Digit0', ctrlKey: true, altKey: true }, false],
    ['Ctrl+Win+-', { key: '-', code: 'Minus', ctrlKey: true, metaKey: true }, false],
  ])('%s: %s', (_, keys, zooms) => {
    expect(isZoomKey(new KeyboardEvent('keydown', keys))).toBe(zooms);
  });

  test('on the loopback host they are stopped, and Ctrl+wheel too; the page still sees them', () => {
    const view = window;
    stopZoomKeys(view);
    const field = view.document.body.appendChild(view.document.createElement('input'));
    const seen: string[] = [];
    view.addEventListener('keydown', (event) => seen.push(event.code));
    const dispatch = (event: Event) => {
      field.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    const wheel = (ctrlKey: boolean) => new WheelEvent('wheel', { ctrlKey, deltaY: -100, bubbles: true, cancelable: true });
    expect(dispatch(key({ key: '=', code: 'Equal', ctrlKey: true }))).toBe(true);
    expect(dispatch(key({ key: 'a', code: 'KeyA', ctrlKey: true }))).toBe(false);
    expect(dispatch(wheel(true))).toBe(true);
    expect(dispatch(wheel(false))).toBe(false);
    expect(seen).toEqual(['Equal', 'KeyA']);
  });

  test.each([
    ['a plain browser window', {}, true],
    ['a browser with its own chrome object', { chrome: {} }, true],
    ['the WebView2 control', { chrome: { webview: {} } }, false],
  ])('%s is the loopback host: %s', (_, globals, loopback) => {
    expect(onLoopbackHost(globals as unknown as Window)).toBe(loopback);
  });
});
