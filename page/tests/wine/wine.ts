// Wine prefixes and Windows programs for the tests that run Tessarin.exe itself. Run under
// scripts/wine-harness, which provides the display, a prepared prefix and the Wine commands.
import { spawn, type ChildProcess } from 'node:child_process';
import { closeSync, existsSync, openSync, readFileSync, readdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
export const BUILD = process.env.TESSARIN_BUILD_ROOT ?? join(ROOT, 'build');
export const WIN_BUILD = join(BUILD, 'win');
export const EXE = process.env.TESSARIN_EXE ?? join(WIN_BUILD, 'src', 'app', 'Tessarin.exe');
export const FIXTURES = join(WIN_BUILD, 'fixtures');
const WINE64 = process.env.TESSARIN_WINE64 ?? 'wine64';
const WINESERVER = process.env.TESSARIN_WINESERVER ?? 'wineserver';
const USER = process.env.USER ?? 'root';

export function fixture(name: string): string {
  return join(FIXTURES, `${name}.exe`);
}

/** The Windows form of a Unix path, through Wine's Z: drive. */
export function windowsPath(unixPath: string): string {
  return `Z:${unixPath.replaceAll('/', '\\')}`;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resume) => setTimeout(resume, ms));
}

/** Polls `probe` until it gives a value other than undefined, or fails after `timeout` ms. */
export async function waitFor<T>(
  what: string,
  probe: () => T | undefined | Promise<T | undefined>,
  timeout = 20_000,
): Promise<T> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** A finished Windows program: its exit code and what it wrote. */
export interface Finished {
  code: number | null;
  output: string;
}

/** A copy of the harness's prepared prefix, with a wineserver of its own. */
export class Prefix {
  private constructor(
    readonly dir: string,
    readonly path: string,
  ) {}

  static base(): string {
    const base = process.env.WINEPREFIX;
    if (!base || !existsSync(join(base, 'system.reg'))) {
      throw new Error('run under scripts/wine-harness: WINEPREFIX names no prepared prefix');
    }
    return base;
  }

  /** A fresh registry and file system: `cp -a` of the prepared prefix. */
  static async fresh(): Promise<Prefix> {
    const dir = await mkdtemp(join(tmpdir(), 'tessarin-e2e-'));
    const path = join(dir, 'prefix');
    const copied = await runUnix('cp', ['-a', Prefix.base(), path]);
    if (copied.code !== 0) throw new Error(`cannot copy the prefix: ${copied.output}`);
    const prefix = new Prefix(dir, path);
    // Start the prefix's services with output to a file, so no later program inherits a pipe.
    await prefix.run('cmd', ['/c', 'exit']);
    return prefix;
  }

  env(extra: Record<string, string> = {}): NodeJS.ProcessEnv {
    return {
      ...process.env,
      WINEPREFIX: this.path,
      WINEDEBUG: '-all',
      WINEDLLOVERRIDES: 'mscoree,mshtml=',
      ...extra,
    };
  }

  /** The Unix path of a folder of the prefix's user, such as "AppData/Roaming". */
  userPath(relative: string): string {
    return join(this.path, 'drive_c', 'users', USER, relative);
  }

  /** Starts a Windows program; its output goes to a file of the prefix's folder. */
  start(program: string, args: string[], extraEnv: Record<string, string> = {}): ChildProcess {
    const log = join(this.dir, `out-${Date.now()}-${Math.random().toString(36).slice(2)}.log`);
    const fd = openSync(log, 'w');
    const child = spawn(WINE64, [program, ...args], {
      env: this.env(extraEnv),
      stdio: ['ignore', fd, fd],
    });
    closeSync(fd);
    (child as ChildProcess & { logFile?: string }).logFile = log;
    return child;
  }

  /** Runs a Windows program to its end. */
  async run(program: string, args: string[], timeout = 60_000): Promise<Finished> {
    const child = this.start(program, args);
    const code = await exitOf(child, timeout);
    return { code, output: logOf(child) };
  }

  /** `reg add` in the prefix's registry; throws when it fails. */
  async reg(args: string[]): Promise<void> {
    const done = await this.run('reg', args);
    if (done.code !== 0) throw new Error(`reg ${args.join(' ')} failed: ${done.output}`);
  }

  /**
   * Ends the prefix's Wine processes and removes it; fails when a Linux process that one of them
   * started (a browser of the host's own) is still running, after ending it.
   */
  async dispose(): Promise<void> {
    await runUnix(WINESERVER, ['-k'], this.env());
    await runUnix(WINESERVER, ['-w'], this.env());
    const left = processesOf(this.path);
    for (const { pid } of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // It ended meanwhile.
      }
    }
    await rm(this.dir, { recursive: true, force: true });
    if (left.length > 0) {
      throw new Error(`left running: ${left.map((each) => `${each.pid} ${each.command}`).join('; ')}`);
    }
  }
}

/** The Linux processes started inside a prefix (they carry its WINEPREFIX). */
function processesOf(prefixPath: string): { pid: number; command: string }[] {
  const found: { pid: number; command: string }[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8');
      if (!environ.split('\0').includes(`WINEPREFIX=${prefixPath}`)) continue;
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
      found.push({ pid: Number(entry), command: readFileSync(`/proc/${entry}/cmdline`, 'utf8').replaceAll('\0', ' ').trim() });
    } catch {
      // A process that ended meanwhile, or one of another user.
    }
  }
  return found;
}

export function logOf(child: ChildProcess): string {
  const file = (child as ChildProcess & { logFile?: string }).logFile;
  return file && existsSync(file) ? readFileSync(file, 'utf8') : '';
}

/** The exit code of a child, or null when it is still running after `timeout` ms. */
export function exitOf(child: ChildProcess, timeout: number): Promise<number | null> {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), timeout);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolve(code ?? -1);
    });
  });
}

export function runUnix(
  command: string,
  args: string[],
  env: NodeJS.ProcessEnv = process.env,
): Promise<Finished> {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('error', (error) => resolve({ code: -1, output: String(error) }));
    child.on('close', (code) => resolve({ code, output }));
  });
}

/** One top-level window as the desktop probe reports it. */
export interface DesktopWindow {
  pid: number;
  hwnd: number;
  class: string;
  title: string;
  visible: boolean;
  minimized: boolean;
  foreground: boolean;
  program: string;
}

/** Every top-level window of the prefix's desktop, seen from another Windows process. */
export async function desktop(prefix: Prefix): Promise<DesktopWindow[]> {
  const out = join(prefix.dir, `desktop-${++probes}.jsonl`);
  // Wine now and then fails to start a program while the machine is busy; one retry covers it.
  let done = await prefix.run(fixture('desktop_probe'), [windowsPath(out)]);
  if (done.code !== 0) done = await prefix.run(fixture('desktop_probe'), [windowsPath(out)]);
  if (done.code !== 0) throw new Error(`desktop_probe failed (${done.code}): ${done.output}`);
  const lines = readFileSync(out, 'utf8').split('\n').filter(Boolean);
  await rm(out, { force: true });
  return lines.map((line) => JSON.parse(line) as DesktopWindow);
}

let probes = 0;
