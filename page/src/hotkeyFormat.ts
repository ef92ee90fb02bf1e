// Hot key specs as the user sees and records them. A spec is either an accelerator
// ("Ctrl+Alt+Space", "F5") or a tap text ("tap:ControlLeft:2::300").

export const DEFAULT_HOTKEY = 'Ctrl+Alt+Space';
export const DEFAULT_TAP_INTERVAL = 300;

/** Key code to short modifier name. Events carry only the side-specific codes; the generic
 *  names occur in tap texts and are here to display them. */
export const MODIFIER_NAMES: Readonly<Record<string, string>> = {
  ControlLeft: 'Ctrl',
  ControlRight: 'Ctrl',
  Control: 'Ctrl',
  AltLeft: 'Alt',
  AltRight: 'Alt',
  Alt: 'Alt',
  ShiftLeft: 'Shift',
  ShiftRight: 'Shift',
  Shift: 'Shift',
};

export interface SideTexts {
  left: string;
  right: string;
}

function isModifierCode(code: string): boolean {
  return Object.prototype.hasOwnProperty.call(MODIFIER_NAMES, code);
}

function fillKey(template: string, value: string): string {
  const at = template.indexOf('{key}');
  return at < 0 ? template : template.slice(0, at) + value + template.slice(at + '{key}'.length);
}

export function modifierLabel(code: string, texts: SideTexts): string {
  const short = isModifierCode(code) ? MODIFIER_NAMES[code] : code;
  if (code.endsWith('Left')) return fillKey(texts.left, short);
  if (code.endsWith('Right')) return fillKey(texts.right, short);
  return short;
}

export function formatHotkey(spec: string, texts: SideTexts): string {
  if (!spec.startsWith('tap:')) return spec.replace('Super', 'Win').split('+').join(' + ');
  const [, tapped = '', count = '', held = ''] = spec.split(':');
  const prefix = held === '' ? '' : `${modifierLabel(held, texts)} + `;
  return prefix + modifierLabel(tapped, texts) + (count === '2' ? ' × 2' : '');
}

/** The interval that new taps are timed and written with: the one of a tap spec in force. */
export function tapIntervalOf(spec: string): number {
  if (!spec.startsWith('tap:')) return DEFAULT_TAP_INTERVAL;
  const interval = Number(spec.split(':')[4]);
  return Number.isFinite(interval) ? interval : DEFAULT_TAP_INTERVAL;
}

// ---- recording ---------------------------------------------------------------------------

export interface TapCandidate {
  code: string;
  held: string;
  start: number;
}

export interface CompletedTap {
  code: string;
  held: string;
  end: number;
}

export interface RecorderState {
  pressedModifiers: string[];
  tapCandidate: TapCandidate | null;
  lastTap: CompletedTap | null;
}

/** The parts of a keyboard event that recording reads. */
export interface RecorderKey {
  key: string;
  code: string;
  repeat: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  altGraph: boolean;
  timeStamp: number;
}

/** pass: leave the event to the dialog; ignore: swallow it, nothing recorded;
 *  record: a new hot key spec; invalid: a combination that cannot be a hot key. */
export type RecorderResult =
  | { kind: 'pass' }
  | { kind: 'ignore' }
  | { kind: 'record'; hotkey: string }
  | { kind: 'invalid' };

export function newRecorderState(): RecorderState {
  return { pressedModifiers: [], tapCandidate: null, lastTap: null };
}

export function resetRecorder(state: RecorderState): void {
  state.pressedModifiers.length = 0;
  state.tapCandidate = null;
  state.lastTap = null;
}

const NAMED_KEYS = new Set([
  'Space',
  'Home',
  'End',
  'Insert',
  'Delete',
  'PageUp',
  'PageDown',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
]);

function isFunctionKey(key: string): boolean {
  return /^F([1-9]|1[0-9]|2[0-4])$/.test(key);
}

function isAcceleratorKey(key: string): boolean {
  return /^[A-Z]$/.test(key) || /^[0-9]$/.test(key) || NAMED_KEYS.has(key) || isFunctionKey(key);
}

function passesThrough(event: RecorderKey): boolean {
  if (event.key === 'Tab' || event.key === 'Escape') return true;
  return (
    event.key === 'Enter' && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey
  );
}

export function recorderKeyDown(state: RecorderState, event: RecorderKey): RecorderResult {
  if (passesThrough(event)) return { kind: 'pass' };
  if (event.repeat) return { kind: 'ignore' };

  if (isModifierCode(event.code)) {
    const pressed = state.pressedModifiers;
    if (event.code === 'AltRight' && event.altGraph) {
      // AltGr arrives as left Ctrl plus right Alt; the Ctrl is not the user's.
      const at = pressed.indexOf('ControlLeft');
      if (at >= 0) pressed.splice(at, 1);
    }
    const others = pressed.slice();
    if (!pressed.includes(event.code)) pressed.push(event.code);
    state.tapCandidate =
      others.length <= 1
        ? { code: event.code, held: others[0] ?? '', start: event.timeStamp }
        : null;
    return { kind: 'ignore' };
  }

  state.tapCandidate = null;
  state.lastTap = null;
  if (event.code === 'MetaLeft' || event.code === 'MetaRight') return { kind: 'ignore' };

  const modifiers: string[] = [];
  if (event.ctrlKey) modifiers.push('Ctrl');
  if (event.altKey) modifiers.push('Alt');
  if (event.shiftKey) modifiers.push('Shift');
  if (event.metaKey) modifiers.push('Super');
  const key = event.code.replace(/^(Key|Digit)/, '');

  if (!isAcceleratorKey(key)) return { kind: 'invalid' };
  if (modifiers.length === 0 && (!/^F\d+$/.test(key) || key === 'F2')) return { kind: 'invalid' };
  return { kind: 'record', hotkey: [...modifiers, key].join('+') };
}

export function recorderKeyUp(
  state: RecorderState,
  event: Pick<RecorderKey, 'code' | 'timeStamp'>,
  tapInterval: number,
): RecorderResult {
  const at = state.pressedModifiers.indexOf(event.code);
  if (at < 0) return { kind: 'ignore' };
  state.pressedModifiers.splice(at, 1);

  const candidate = state.tapCandidate;
  if (candidate === null || candidate.code !== event.code) {
    state.tapCandidate = null;
    state.lastTap = null;
    return { kind: 'ignore' };
  }
  state.tapCandidate = null;
  if (event.timeStamp - candidate.start > tapInterval) {
    state.lastTap = null;
    return { kind: 'ignore' };
  }
  const last = state.lastTap;
  const double =
    last !== null &&
    last.code === candidate.code &&
    last.held === candidate.held &&
    event.timeStamp - last.end <= tapInterval;
  state.lastTap = double ? null : { code: candidate.code, held: candidate.held, end: event.timeStamp };
  const hotkey = ['tap', candidate.code, double ? '2' : '1', candidate.held, String(tapInterval)];
  return { kind: 'record', hotkey: hotkey.join(':') };
}
