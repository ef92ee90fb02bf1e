// Random calls for the protocol soak, and what the host must answer to each. Argument objects
// mix the keys a command reads with stray ones, values of every JSON type, odd texts and paths
// under a folder that does not exist (so that `launch` never starts anything).

export type Kind = 'string' | 'boolean' | 'optString' | 'optBoolean' | 'strings' | 'counts';

/** The arguments of each command, in the order the dispatcher reads them. */
export const COMMANDS: Record<string, [string, Kind][]> = {
  icon: [['path', 'string']],
  ready: [
    ['hotkey', 'string'],
    ['imported', 'counts'],
    ['firstRun', 'boolean'],
  ],
  launch: [
    ['path', 'string'],
    ['reuse', 'boolean'],
    ['selected', 'optString'],
    ['newWindow', 'boolean'],
  ],
  dismiss: [],
  defaults: [],
  recording: [['enabled', 'boolean']],
  update_tray: [
    ['show', 'string'],
    ['quit', 'string'],
    ['tooltip', 'string'],
  ],
  reset_layout: [['saved', 'optString']],
  open_windows: [['paths', 'strings']],
  apply_settings: [
    ['hotkey', 'string'],
    ['startup', 'optBoolean'],
  ],
  startup_enabled: [],
  windows_language: [],
  running_programs: [],
};

/** Names that are no command: near misses of real names and names of other routes. */
export const NOT_COMMANDS = [
  'Icon',
  'READY',
  'launch ',
  'dismis',
  'defaultss',
  'open-windows',
  'openWindows',
  'plugin:dialog|open',
  'dialog/open',
  '../ready',
  '__proto__',
  'constructor',
  'toString',
  'ümlaut',
  '命令',
  'x'.repeat(300),
];

const MISSING_FOLDER = 'C:\\tessarin-soak-missing';

export class Random {
  constructor(private state: number) {}

  next(): number {
    // xorshift32: the same calls for the same seed.
    let x = this.state;
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    this.state = x >>> 0;
    return this.state / 0x100000000;
  }

  int(below: number): number {
    return Math.floor(this.next() * below);
  }

  pick<T>(items: readonly T[]): T {
    return items[this.int(items.length)];
  }

  chance(probability: number): boolean {
    return this.next() < probability;
  }
}

const ODD_TEXTS = [
  '',
  ' ',
  'Ctrl+Alt+Space',
  'Ctrl+Shift+F12',
  'F7',
  'Alt+',
  '+',
  'tap:ControlLeft:2::300',
  'tap:Alt:1:Shift:150',
  'tap:Shift:3::900',
  'tap:::::',
  'Ctrl+Ctrl+A',
  'quote " backslash \\ tab \t newline \n',
  '\u0000\u0001\u000b\u001f\u007f',
  'Ελληνικά ΣΑΣ',
  '日本語テキスト',
  '😀 emoji 🚀',
  '\u202e right to left',
  'x'.repeat(5000),
];

function text(random: Random): string {
  if (random.chance(0.5)) return random.pick(ODD_TEXTS);
  let made = '';
  const length = random.int(40);
  for (let i = 0; i < length; i++) made += String.fromCodePoint(0x20 + random.int(0x2fff));
  return made;
}

/** A path that names nothing on the prefix's disk, in one of the forms the host must tell apart. */
function missingPath(random: Random): string {
  const forms = [
    () => `${MISSING_FOLDER}\\${text(random).replace(/[\\/]/g, '_')}.exe`,
    () => `${MISSING_FOLDER}\\`,
    () => 'relative\\program.exe',
    () => 'C:program.exe',
    () => '\\rooted\\without\\drive.exe',
    () => `\\\\no-such-server\\share\\${random.int(1000)}.exe`,
    () => '',
    () => text(random).replace(/:/g, ''),
  ];
  return random.pick(forms)();
}

function scalar(random: Random): unknown {
  switch (random.int(9)) {
    case 0:
      return null;
    case 1:
      return random.chance(0.5);
    case 2:
      return random.int(100);
    case 3:
      return -1 - random.int(100);
    case 4:
      return random.int(1000) + 0.5;
    case 5:
      return 1e300;
    case 6:
      return text(random);
    case 7:
      return [];
    default:
      return {};
  }
}

function nested(random: Random, depth: number): unknown {
  if (depth === 0) return scalar(random);
  if (random.chance(0.5)) return [nested(random, depth - 1), scalar(random)];
  return { [text(random).slice(0, 8)]: nested(random, depth - 1) };
}

/** A value of the kind the argument wants, or usually so. */
function valueFor(random: Random, kind: Kind): unknown {
  if (random.chance(0.2)) return random.chance(0.3) ? nested(random, 1 + random.int(4)) : scalar(random);
  switch (kind) {
    case 'string':
    case 'optString':
      return random.chance(0.7) ? missingPath(random) : text(random);
    case 'boolean':
    case 'optBoolean':
      return random.chance(0.5);
    case 'strings': {
      const items: unknown[] = [];
      const length = random.int(random.chance(0.1) ? 200 : 6);
      for (let i = 0; i < length; i++) items.push(random.chance(0.95) ? missingPath(random) : scalar(random));
      return items;
    }
    case 'counts': {
      const length = random.chance(0.8) ? 2 : random.int(4);
      return Array.from({ length }, () => (random.chance(0.9) ? random.int(20) : scalar(random)));
    }
  }
}

export interface SoakCall {
  command: string;
  /** The request body as sent. */
  body: string;
  /** The argument object, when the body is one. */
  args?: Record<string, unknown>;
}

const RAW_BODIES = ['{', '[1,2', '"text"', '42', 'null', 'true', '[]', '{"a":}', '\u00ff\u00fe', ''];

export function randomCall(random: Random): SoakCall {
  const names = Object.keys(COMMANDS);
  const command = random.chance(0.1) ? random.pick(NOT_COMMANDS) : random.pick(names);
  if (random.chance(0.05)) {
    const depth = random.pick([64, 512, 4000]);
    return { command, body: '['.repeat(depth) + ']'.repeat(depth) };
  }
  if (random.chance(0.05)) return { command, body: random.pick(RAW_BODIES) };
  const args: Record<string, unknown> = {};
  for (const [key, kind] of Object.hasOwn(COMMANDS, command) ? COMMANDS[command] : []) {
    if (random.chance(0.88)) args[key] = valueFor(random, kind);
  }
  const strays = random.int(3);
  for (let i = 0; i < strays; i++) args[random.pick(['extra', 'Path', 'HOTKEY', text(random).slice(0, 6)])] = scalar(random);
  if (command === 'launch' && typeof args.path === 'string' && !args.path.startsWith(MISSING_FOLDER)) {
    // Whatever the text, `launch` must find nothing there to start.
    args.path = `${MISSING_FOLDER}\\${args.path.replace(/[:\\/]/g, '_')}`;
  }
  return { command, body: JSON.stringify(args), args };
}

function accepts(kind: Kind, value: unknown): boolean {
  switch (kind) {
    case 'string':
      return typeof value === 'string';
    case 'boolean':
      return typeof value === 'boolean';
    case 'optString':
      return value === undefined || value === null || typeof value === 'string';
    case 'optBoolean':
      return value === undefined || value === null || typeof value === 'boolean';
    case 'strings':
      return Array.isArray(value) && value.every((item) => typeof item === 'string');
    case 'counts':
      return (
        value === undefined ||
        value === null ||
        (Array.isArray(value) &&
          value.length === 2 &&
          value.every((item) => Number.isSafeInteger(item) && (item as number) >= 0))
      );
  }
}

/** How the reader describes a value it found, where that description is fixed. */
function described(value: unknown): string | undefined {
  if (value === null) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'number' && Number.isSafeInteger(value)) return `integer \`${value}\``;
  if (typeof value === 'string' && /^[\x20-\x7e]*$/.test(value) && !/["\\]/.test(value)) return `string "${value}"`;
  if (Array.isArray(value)) return 'sequence';
  if (typeof value === 'object') return 'map';
  return undefined;
}

const WANTED: Partial<Record<Kind, string>> = {
  string: 'a string',
  optString: 'a string',
  boolean: 'a boolean',
  optBoolean: 'a boolean',
  strings: 'a sequence',
};

/** The rejection the dispatcher must answer, exactly where it is fixed, else by its start. */
export type Expected =
  | { kind: 'not found'; text: string }
  | { kind: 'rejected'; prefix: string; text?: string }
  | { kind: 'refused' }
  | { kind: 'runs' }
  | { kind: 'any' };

export function expected(call: SoakCall): Expected {
  // A slash inside a name is refused by the transport before the body or the name is looked at.
  if (call.command.includes('/')) return { kind: 'refused' };
  if (!call.args) return { kind: 'any' };
  if (!Object.hasOwn(COMMANDS, call.command)) return { kind: 'not found', text: `Command ${call.command} not found` };
  for (const [key, kind] of COMMANDS[call.command]) {
    const value = call.args[key];
    if (accepts(kind, value)) continue;
    const prefix = `invalid args \`${key}\` for command \`${call.command}\`: `;
    if (value === undefined) return { kind: 'rejected', prefix, text: `${prefix}command ${call.command} missing required key ${key}` };
    if (kind === 'counts') return { kind: 'rejected', prefix };
    let found = value;
    let wanted = WANTED[kind]!;
    if (kind === 'strings' && Array.isArray(value)) {
      found = value.find((item) => typeof item !== 'string');
      wanted = 'a string';
    }
    const description = described(found);
    return description === undefined
      ? { kind: 'rejected', prefix }
      : { kind: 'rejected', prefix, text: `${prefix}invalid type: ${description}, expected ${wanted}` };
  }
  return { kind: 'runs' };
}

const LAUNCH_ERRORS = /^(@closed|@switchError|@missing|@openError: -?\d+)$/;
const SETTINGS_ERRORS = /^(@invalidKey|@keyBusy|@inputError|@unavailable|@closed|@startupError: \d+)$/;

function isWindowList(value: unknown): boolean {
  return (
    Array.isArray(value) &&
    value.every(
      (w) =>
        typeof w.id === 'string' &&
        typeof w.title === 'string' &&
        typeof w.minimized === 'boolean' &&
        typeof w.background === 'boolean',
    )
  );
}

/** Whether an answer of a call that ran has the form its command answers. */
export function answerFits(command: string, ok: boolean, value: unknown): boolean {
  const text = typeof value === 'string' ? value : '';
  switch (command) {
    case 'icon':
      return ok && (value === null || text.startsWith('data:image/png;base64,'));
    case 'ready':
      return ok && typeof value === 'boolean';
    case 'launch':
      return ok ? value === null : LAUNCH_ERRORS.test(text);
    case 'dismiss':
    case 'recording':
      return ok && value === null;
    case 'update_tray':
      return ok ? value === null : text.length > 0;
    case 'defaults':
      return (
        ok &&
        Array.isArray(value) &&
        value.every(
          (s) => Array.isArray(s) && s.length === 3 && (s[0] === 0 || s[0] === 1) && typeof s[1] === 'string' && typeof s[2] === 'string',
        )
      );
    case 'reset_layout':
      return ok && value === false;
    case 'open_windows':
      return ok && typeof value === 'object' && value !== null && !Array.isArray(value) && Object.values(value).every(isWindowList);
    case 'apply_settings':
      return ok ? value === null : SETTINGS_ERRORS.test(text);
    case 'startup_enabled':
      return ok ? typeof value === 'boolean' : /^@startupError: \d+$/.test(text);
    case 'windows_language':
      return ok && (value === null || typeof value === 'string');
    case 'running_programs':
      return (
        ok &&
        Array.isArray(value) &&
        value.every((p) => typeof p.name === 'string' && typeof p.path === 'string' && typeof p.background === 'boolean')
      );
    default:
      return false;
  }
}
