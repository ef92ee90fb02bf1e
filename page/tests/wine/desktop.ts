// What a user's Windows profile holds before Tessarin first starts, planted in a test prefix: the
// shell's usage record, recent-items shortcuts, a program of its own; and keys typed on the
// desktop's keyboard.
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fixture, type Prefix } from './wine';

const USAGE_KEY =
  'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count';
const UNIX_EPOCH_AS_FILETIME = 116444736000000000n;

export function rot13(text: string): string {
  return text.replace(/[a-z]/gi, (letter) => {
    const base = letter <= 'Z' ? 65 : 97;
    return String.fromCharCode(((letter.charCodeAt(0) - base + 13) % 26) + base);
  });
}

/** The Unix path of a Windows path on the prefix's C: drive. */
export function driveC(prefix: Prefix, windowsPath: string): string {
  return join(prefix.path, 'drive_c', ...windowsPath.replace(/^C:\\/i, '').split('\\'));
}

/** One usage-record value: `count` starts, the last `minutesAgo` minutes ago. */
export async function plantUsage(prefix: Prefix, path: string, count: number, minutesAgo = 5): Promise<void> {
  const data = Buffer.alloc(72);
  data.writeUInt32LE(count, 4);
  const lastRun = BigInt(Date.now() - minutesAgo * 60_000) * 10_000n + UNIX_EPOCH_AS_FILETIME;
  data.writeBigUInt64LE(lastRun, 60);
  await prefix.reg(['add', USAGE_KEY, '/v', rot13(path), '/t', 'REG_BINARY', '/d', data.toString('hex'), '/f']);
}

/** A shortcut in the user's recent-items folder pointing at `target`. */
export async function plantRecent(prefix: Prefix, name: string, target: string): Promise<void> {
  const recent = 'C:\\users\\' + (process.env.USER ?? 'root') + '\\AppData\\Roaming\\Microsoft\\Windows\\Recent';
  mkdirSync(driveC(prefix, recent), { recursive: true });
  const done = await prefix.run(fixture('shortcut_maker'), [`${recent}\\${name}.lnk`, target]);
  if (done.code !== 0) throw new Error(`shortcut_maker failed (${done.code}): ${done.output}`);
}

/** Copies a fixture program into the prefix's C: drive. */
export function installProgram(prefix: Prefix, name: string, windowsPath: string): void {
  const target = driveC(prefix, windowsPath);
  mkdirSync(dirname(target), { recursive: true });
  copyFileSync(fixture(name), target);
}

export function makeFolder(prefix: Prefix, windowsPath: string): void {
  mkdirSync(driveC(prefix, windowsPath), { recursive: true });
}

const KEYS: Record<string, [number, number, boolean?]> = {
  Ctrl: [0x11, 0x1d],
  Alt: [0x12, 0x38],
  Shift: [0x10, 0x2a],
  Space: [0x20, 0x39],
  K: [0x4b, 0x25],
};

/** Presses a combination such as "Ctrl+Alt+Space" on the desktop's keyboard, by SendInput. */
export async function pressKeys(prefix: Prefix, combination: string): Promise<void> {
  const keys = combination.split('+').map((name) => {
    const key = KEYS[name];
    if (!key) throw new Error(`no key code for ${name}`);
    return key;
  });
  const step = (kind: string, [vk, scan]: [number, number, boolean?]) =>
    `${kind}:${vk.toString(16)}:${scan.toString(16)}`;
  const steps = [
    ...keys.map((key) => step('d', key)),
    'w:30',
    ...keys.reverse().map((key) => step('u', key)),
  ];
  const done = await prefix.run(fixture('key_sender'), steps);
  if (done.code !== 0) throw new Error(`key_sender failed (${done.code}): ${done.output}`);
}
