import { describe, expect, it } from 'vitest';
import {
  formatHotkey,
  modifierLabel,
  newRecorderState,
  recorderKeyDown,
  recorderKeyUp,
  tapIntervalOf,
  type RecorderKey,
  type RecorderState,
} from './hotkeyFormat';

const EN = { left: 'Left {key}', right: 'Right {key}' };
const JA = { left: '左{key}', right: '{key}(右)' };

describe('formatHotkey', () => {
  it.each([
    ['Ctrl+Alt+Space', 'Ctrl + Alt + Space'],
    ['Super+E', 'Win + E'],
    ['F5', 'F5'],
    ['tap:ControlLeft:2::300', 'Left Ctrl × 2'],
    ['tap:ControlLeft:1:ShiftLeft:300', 'Left Shift + Left Ctrl'],
    ['tap:Alt:1::500', 'Alt'],
    ['tap:AltRight:2:Control:300', 'Ctrl + Right Alt × 2'],
  ])('%s shows as %s', (spec, shown) => {
    expect(formatHotkey(spec, EN)).toBe(shown);
  });

  it('places the side word where the language puts it', () => {
    expect(modifierLabel('ShiftRight', JA)).toBe('Shift(右)');
    expect(formatHotkey('tap:ControlLeft:1:AltRight:300', JA)).toBe('Alt(右) + 左Ctrl');
  });
});

it.each([
  ['Ctrl+Alt+Space', 300],
  ['tap:ControlLeft:2::500', 500],
  ['tap:ShiftLeft:1:AltLeft:150', 150],
])('tap interval of %s is %d', (spec, interval) => {
  expect(tapIntervalOf(spec)).toBe(interval);
});

function key(code: string, extra: Partial<RecorderKey> = {}): RecorderKey {
  return {
    key: code.replace(/^(Key|Digit)/, ''),
    code,
    repeat: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    metaKey: false,
    altGraph: false,
    timeStamp: 0,
    ...extra,
  };
}

describe('recording accelerators', () => {
  it.each([
    [key('Space', { ctrlKey: true, altKey: true }), 'Ctrl+Alt+Space'],
    [key('KeyA', { shiftKey: true, ctrlKey: true }), 'Ctrl+Shift+A'],
    [key('KeyE', { metaKey: true }), 'Super+E'],
    [key('Digit7', { altKey: true }), 'Alt+7'],
    [key('F5'), 'F5'],
    [key('F13'), 'F13'],
    [key('F2', { ctrlKey: true }), 'Ctrl+F2'],
    [key('ArrowLeft', { ctrlKey: true }), 'Ctrl+ArrowLeft'],
    [key('Enter', { key: 'Enter', ctrlKey: true }), null],
  ])('%o', (event, expected) => {
    const result = recorderKeyDown(newRecorderState(), event);
    expect(result).toEqual(expected === null ? { kind: 'invalid' } : { kind: 'record', hotkey: expected });
  });

  it.each([
    key('F2'),
    key('F25'),
    key('KeyA'),
    key('Digit1'),
    key('Space'),
    key('Home'),
    key('Numpad1', { ctrlKey: true }),
    key('Backspace', { key: 'Backspace', ctrlKey: true }),
    key('Minus', { key: '-', ctrlKey: true }),
  ])('refuses %o', (event) => {
    expect(recorderKeyDown(newRecorderState(), event)).toEqual({ kind: 'invalid' });
  });

  it.each([
    key('Tab', { key: 'Tab', shiftKey: true }),
    key('Escape', { key: 'Escape' }),
    key('Enter', { key: 'Enter' }),
  ])('lets %o through to the dialog', (event) => {
    expect(recorderKeyDown(newRecorderState(), event)).toEqual({ kind: 'pass' });
  });

  it('ignores the Windows key alone and auto-repeats', () => {
    expect(recorderKeyDown(newRecorderState(), key('MetaLeft', { metaKey: true }))).toEqual({
      kind: 'ignore',
    });
    expect(recorderKeyDown(newRecorderState(), key('F5', { repeat: true }))).toEqual({
      kind: 'ignore',
    });
  });
});

describe('recording taps', () => {
  function down(state: RecorderState, code: string, t: number, extra: Partial<RecorderKey> = {}) {
    return recorderKeyDown(state, key(code, { key: code, timeStamp: t, ...extra }));
  }
  function up(state: RecorderState, code: string, t: number, interval = 300) {
    return recorderKeyUp(state, { code, timeStamp: t }, interval);
  }

  it('single, double, then single again', () => {
    const s = newRecorderState();
    down(s, 'ControlLeft', 0);
    expect(up(s, 'ControlLeft', 100)).toEqual({ kind: 'record', hotkey: 'tap:ControlLeft:1::300' });
    down(s, 'ControlLeft', 200);
    expect(up(s, 'ControlLeft', 400)).toEqual({ kind: 'record', hotkey: 'tap:ControlLeft:2::300' });
    down(s, 'ControlLeft', 450);
    expect(up(s, 'ControlLeft', 500)).toEqual({ kind: 'record', hotkey: 'tap:ControlLeft:1::300' });
  });

  it('a second tap later than the interval after the first release is a single tap', () => {
    const s = newRecorderState();
    down(s, 'ShiftRight', 0);
    up(s, 'ShiftRight', 50);
    down(s, 'ShiftRight', 300);
    expect(up(s, 'ShiftRight', 351)).toEqual({ kind: 'record', hotkey: 'tap:ShiftRight:1::300' });
  });

  it('with a held modifier, and releasing it forgets the first tap', () => {
    const s = newRecorderState();
    down(s, 'ShiftLeft', 0);
    down(s, 'ControlLeft', 10);
    expect(up(s, 'ControlLeft', 60)).toEqual({
      kind: 'record',
      hotkey: 'tap:ControlLeft:1:ShiftLeft:300',
    });
    expect(up(s, 'ShiftLeft', 80)).toEqual({ kind: 'ignore' });
    down(s, 'ShiftLeft', 90);
    down(s, 'ControlLeft', 100);
    expect(up(s, 'ControlLeft', 150)).toEqual({
      kind: 'record',
      hotkey: 'tap:ControlLeft:1:ShiftLeft:300',
    });
  });

  it('two held modifiers and a third tapped records nothing', () => {
    const s = newRecorderState();
    down(s, 'ShiftLeft', 0);
    down(s, 'AltLeft', 5);
    down(s, 'ControlLeft', 10);
    expect(up(s, 'ControlLeft', 50)).toEqual({ kind: 'ignore' });
  });

  it('holding longer than the interval records nothing and forgets the earlier tap', () => {
    const s = newRecorderState();
    down(s, 'AltLeft', 0);
    up(s, 'AltLeft', 50, 500);
    down(s, 'AltLeft', 100);
    expect(up(s, 'AltLeft', 601, 500)).toEqual({ kind: 'ignore' });
    expect(s.lastTap).toBeNull();
    down(s, 'AltLeft', 700);
    expect(up(s, 'AltLeft', 750, 500)).toEqual({ kind: 'record', hotkey: 'tap:AltLeft:1::500' });
  });

  it('Ctrl held over a letter records the accelerator and no tap', () => {
    const s = newRecorderState();
    down(s, 'ControlLeft', 0);
    expect(down(s, 'KeyA', 10, { key: 'a', ctrlKey: true })).toEqual({
      kind: 'record',
      hotkey: 'Ctrl+A',
    });
    expect(up(s, 'ControlLeft', 50)).toEqual({ kind: 'ignore' });
  });

  it('AltGr counts as right Alt alone', () => {
    const s = newRecorderState();
    down(s, 'ControlLeft', 0, { ctrlKey: true });
    down(s, 'AltRight', 1, { ctrlKey: true, altKey: true, altGraph: true });
    expect(up(s, 'ControlLeft', 40)).toEqual({ kind: 'ignore' });
    expect(up(s, 'AltRight', 41)).toEqual({ kind: 'record', hotkey: 'tap:AltRight:1::300' });
  });

  it('auto-repeat neither restarts a tap nor records', () => {
    const s = newRecorderState();
    down(s, 'ControlLeft', 0);
    expect(down(s, 'ControlLeft', 250, { repeat: true })).toEqual({ kind: 'ignore' });
    expect(up(s, 'ControlLeft', 320)).toEqual({ kind: 'ignore' });
  });

  // Times of a tap and of a second tap of the left Ctrl, against an interval of 300 ms.
  it.each([
    ['held exactly the interval', [0, 300], 'tap:ControlLeft:1::300'],
    ['held one millisecond longer', [0, 301], null],
    ['a second release exactly the interval after the first', [0, 50, 200, 350], 'tap:ControlLeft:2::300'],
    ['a second release one millisecond later', [0, 50, 200, 351], 'tap:ControlLeft:1::300'],
  ])('%s', (_, times, recorded) => {
    const s = newRecorderState();
    let result: unknown = null;
    for (let n = 0; n < times.length; n += 2) {
      down(s, 'ControlLeft', times[n]);
      result = up(s, 'ControlLeft', times[n + 1]);
    }
    expect(result).toEqual(recorded === null ? { kind: 'ignore' } : { kind: 'record', hotkey: recorded });
  });

  it.each([
    ['with another modifier held than the first tap', 'ControlLeft', 'ShiftLeft', 'tap:ControlLeft:1:ShiftLeft:300'],
    ['of another key than the first tap', 'AltLeft', '', 'tap:AltLeft:1::300'],
  ])('a second tap %s is a single tap', (_, second, held, recorded) => {
    const s = newRecorderState();
    down(s, 'ControlLeft', 0);
    up(s, 'ControlLeft', 40);
    if (held) down(s, held, 60);
    down(s, second, 80);
    expect(up(s, second, 120)).toEqual({ kind: 'record', hotkey: recorded });
  });

  it('a modifier that went down before the field had the focus is not a tap', () => {
    const s = newRecorderState();
    expect(up(s, 'ControlLeft', 10)).toEqual({ kind: 'ignore' });
  });
});
