// Tessarin.exe running under Wine in a prefix of the test's own, with the page in Debian's
// Chromium driven by Playwright. The host writes its start address to a file instead of starting
// a browser itself (TESSARIN_WEBVIEW_URL_FILE), so the test owns the browser and its profile.
import type { ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, realpathSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { CommandClient, EventReader, ORIGIN, request } from './client';
import {
  EXE,
  desktop,
  exitOf,
  fixture,
  logOf,
  waitFor,
  windowsPath,
  type DesktopWindow,
  type Prefix,
} from './wine';

const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';

export interface WebViewAddress {
  url: string;
  proxy: string;
  port: number;
}

export interface StartOptions {
  args?: string[];
  /** Another copy of the executable (portable mode needs one next to its marker). */
  exe?: string;
  /** Windows processes of the prefix that are not this host (a second start). */
  otherPids?: number[];
  /**
   * The browser command the host starts itself (TESSARIN_BROWSER), with the web view's data
   * folder as its profile, instead of writing its address for the test's browser. The Unix path
   * of that profile folder must be given too.
   */
  browser?: { command: string; profile: string };
  /** More environment settings of the host's process. */
  env?: Record<string, string>;
}

let starts = 0;

function urlFileAddress(file: string): { url: string; proxy: string } | undefined {
  if (!existsSync(file)) return undefined;
  try {
    return JSON.parse(readFileSync(file, 'utf8')) as { url: string; proxy: string };
  } catch {
    return undefined;
  }
}

/** The process id of the browser that the host started on `profile`, once it runs. */
export function hostBrowserPid(profile: string): number | undefined {
  const file = join(profile, 'tessarin-browser.pid');
  if (!existsSync(file)) return undefined;
  const pid = Number(readFileSync(file, 'utf8').trim());
  return pid > 0 && existsSync(`/proc/${pid}`) ? pid : undefined;
}

/** The shell helpers that move the windows of the browser on `profile`, while they run. */
export function viewHelperPids(profile: string): number[] {
  // The helpers name the file by a path through the prefix's drive links.
  const state = join(realpathSync(profile), 'tessarin-browser.view');
  const pids: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      const named = args.find((arg) => arg.endsWith('/tessarin-browser.view'));
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (named && join(realpathSync(dirname(named)), 'tessarin-browser.view') === state &&
        !stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) {
        pids.push(Number(entry));
      }
    } catch {
      // It ended meanwhile.
    }
  }
  return pids;
}

/**
 * Holds every window helper of the browser on `profile` still as soon as it is seen, as a busy
 * machine can, for `ms` from the first one. `release` lets them go and answers how many were
 * held and how many of those still ran just before.
 */
export function holdViewHelpers(profile: string, ms: number): { release: () => Promise<{ held: number; running: number }> } {
  const held = new Set<number>();
  let firstAt: number | undefined;
  let done = false;
  const letGo = () => {
    for (const pid of held) {
      try {
        process.kill(pid, 'SIGCONT');
      } catch {
        // It has ended.
      }
    }
  };
  const watching = (async () => {
    while (!done && (firstAt === undefined || performance.now() - firstAt < ms)) {
      for (const pid of viewHelperPids(profile)) {
        if (held.has(pid)) continue;
        try {
          process.kill(pid, 'SIGSTOP');
          held.add(pid);
          firstAt ??= performance.now();
        } catch {
          // It ended meanwhile.
        }
      }
      await new Promise((resume) => setTimeout(resume, 2));
    }
    letGo();
  })();
  return {
    release: async () => {
      const running = viewHelperPids(profile).filter((pid) => held.has(pid)).length;
      done = true;
      await watching;
      return { held: held.size, running };
    },
  };
}

/** The address the host gave its own browser, read from the browser's command line. */
function browserAddress(profile: string): { url: string; proxy: string } | undefined {
  const pid = hostBrowserPid(profile);
  if (pid === undefined) return undefined;
  let args: string[];
  try {
    args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  } catch {
    return undefined;
  }
  const proxy = args.find((arg) => arg.startsWith('--proxy-server='))?.slice('--proxy-server='.length);
  const url = args.find((arg) => arg.startsWith('--app='))?.slice('--app='.length);
  return proxy && url ? { url, proxy } : undefined;
}

/** The names in the installed data folder of `prefix`'s user, sorted; none while it is missing. */
export function dataFolderFiles(prefix: Prefix): string[] {
  const folder = prefix.userPath('AppData/Roaming/com.calvidore.tessarin');
  return existsSync(folder) ? readdirSync(folder).sort() : [];
}

export class TessarinHost {
  private constructor(
    readonly prefix: Prefix,
    readonly child: ChildProcess,
    readonly address: WebViewAddress,
    /** The host's Windows process id. */
    readonly pid: number,
    readonly startedAt: number,
  ) {}

  static async start(prefix: Prefix, options: StartOptions = {}): Promise<TessarinHost> {
    const urlFile = join(prefix.dir, `webview-${++starts}.json`);
    const startedAt = performance.now();
    const env: Record<string, string> = {
      ...options.env,
      ...(options.browser
        ? { TESSARIN_BROWSER: options.browser.command }
        : { TESSARIN_WEBVIEW_URL_FILE: windowsPath(urlFile) }),
    };
    const child = prefix.start(options.exe ?? EXE, options.args ?? [], env);
    const details = await waitFor('the web view address', () => {
      if (child.exitCode !== null) {
        throw new Error(`Tessarin.exe ended with ${child.exitCode}: ${logOf(child)}`);
      }
      return options.browser ? browserAddress(options.browser.profile) : urlFileAddress(urlFile);
    });
    const port = Number(new URL(details.proxy).port);
    const others = new Set(options.otherPids ?? []);
    const tray = await waitFor('the tray icon window', async () =>
      (await desktop(prefix)).find(
        (window) =>
          window.class === 'TessarinTrayIcon' &&
          window.program === 'Tessarin.exe' &&
          !others.has(window.pid),
      ),
    );
    return new TessarinHost(prefix, child, { ...details, port }, tray.pid, startedAt);
  }

  /** Takes the start navigation's secret for a client of the test's own (then no browser can). */
  async claimSecret(): Promise<string> {
    const start = new URL(this.address.url);
    const response = await request(this.address.port, {
      method: 'GET',
      target: start.pathname + start.search,
      headers: { Host: 'tessarin.localhost' },
    });
    const cookie = /tessarin_token=([^;]+)/.exec(response.headers['set-cookie'] ?? '')?.[1];
    if (response.status !== 302 || !cookie) {
      throw new Error(`the start navigation was answered ${response.status}: ${response.body}`);
    }
    return cookie;
  }

  get running(): boolean {
    return this.child.exitCode === null;
  }

  /** The launcher's main window as another process sees it. */
  async mainWindow(): Promise<DesktopWindow | undefined> {
    return (await desktop(this.prefix)).find(
      (window) => window.pid === this.pid && window.class === 'TessarinWebviewWindow',
    );
  }

  async mainWindowVisible(): Promise<boolean> {
    return (await this.mainWindow())?.visible ?? false;
  }

  /** Waits until the main window's visibility is `visible`. */
  async waitVisible(visible: boolean, timeout = 10_000): Promise<void> {
    await waitFor(
      `the main window ${visible ? 'shown' : 'hidden'}`,
      async () => ((await this.mainWindowVisible()) === visible ? true : undefined),
      timeout,
    );
  }

  /** The shell's notifications to the tray icon: a left click, or a menu item by position. */
  async tray(action: 'click' | 'choose', index?: number): Promise<void> {
    const out = join(this.prefix.dir, `tray-${Date.now()}.txt`);
    const args = [windowsPath(out), action, String(this.pid)];
    if (index !== undefined) args.push(String(index));
    const done = await this.prefix.run(fixture('tray_driver'), args);
    if (done.code !== 0) throw new Error(`tray_driver ${action} failed (${done.code}): ${done.output}`);
  }

  /** Ends the host through the tray menu's "quit" and answers its exit code. */
  async quit(timeout = 20_000): Promise<number | null> {
    if (!this.running) return this.child.exitCode;
    await this.tray('choose', 1);
    return exitOf(this.child, timeout);
  }

  log(): string {
    return logOf(this.child);
  }
}

/** A command the page called and what the host answered, as the browser saw it. */
export interface PageCall {
  command: string;
  args: unknown;
  status: number;
  answer: string;
}

function recordCalls(page: Page, calls: PageCall[]): void {
  page.on('requestfinished', (request) => {
    const path = new URL(request.url()).pathname;
    if (!path.startsWith('/ipc/')) return;
    void request
      .response()
      .then(async (response) => {
        if (!response) return;
        calls.push({
          command: decodeURIComponent(path.slice('/ipc/'.length)),
          args: JSON.parse(request.postData() ?? 'null') as unknown,
          status: response.status(),
          answer: await response.text(),
        });
      })
      .catch((error: unknown) => {
        // A call that ends as the browser closes has no body left to read.
        if (!page.isClosed()) throw error;
      });
  });
}

/** The page in Chromium with a profile folder of its own, talking to a running host. */
export class PageBrowser {
  private constructor(
    readonly context: BrowserContext,
    readonly page: Page,
    readonly errors: string[],
    private readonly end: () => Promise<void>,
    /** The page's commands and the host's answers, in the order they finished. */
    readonly calls: PageCall[] = [],
  ) {
    recordCalls(page, calls);
  }

  callsOf(command: string): PageCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  /** Opens the page; `storage` is written into the page's storage before its first load. */
  static async open(
    host: TessarinHost,
    profile: string,
    storage: Record<string, string> = {},
  ): Promise<PageBrowser> {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      viewport: { width: 1920, height: 1080 },
      locale: 'en-US',
      args: [
        `--proxy-server=${host.address.proxy}`,
        '--proxy-bypass-list=<-loopback>',
        '--disable-gpu',
        '--no-first-run',
      ],
    });
    if (Object.keys(storage).length > 0) {
      await context.addInitScript((items) => {
        if (location.pathname !== '/index.html' || sessionStorage.getItem('test.seeded')) return;
        sessionStorage.setItem('test.seeded', '1');
        for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
      }, storage);
    }
    const page = context.pages()[0] ?? (await context.newPage());
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      // Chromium asks every origin for a favicon, which the page does not have.
      if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico')) {
        errors.push(`${message.text()} (${message.location().url})`);
      }
    });
    await page.goto(host.address.url);
    return new PageBrowser(context, page, errors, () => context.close());
  }

  /** Attaches to the browser that the host started itself, through its DevTools port. */
  static async attach(profile: string): Promise<PageBrowser> {
    const portFile = join(profile, 'DevToolsActivePort');
    const port = await waitFor('the browser\'s DevTools port', () =>
      existsSync(portFile) ? readFileSync(portFile, 'utf8').split('\n')[0] || undefined : undefined,
    );
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const context = browser.contexts()[0];
    const page = await waitFor('the page of the host\'s browser', () =>
      context.pages().find((each) => each.url().startsWith(ORIGIN)),
    );
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    return new PageBrowser(context, page, errors, () => browser.close());
  }

  /** The host's secret, as the start navigation set it in the browser. */
  async secret(): Promise<string> {
    const cookies = await this.context.cookies(ORIGIN);
    const cookie = cookies.find((each) => each.name === 'tessarin_token');
    if (!cookie) throw new Error('the start navigation set no secret cookie');
    return cookie.value;
  }

  async storage(): Promise<Record<string, string>> {
    return this.page.evaluate(() => {
      const items: Record<string, string> = {};
      for (let index = 0; index < localStorage.length; index++) {
        const key = localStorage.key(index)!;
        items[key] = localStorage.getItem(key)!;
      }
      return items;
    });
  }

  async layout(): Promise<unknown> {
    const text = await this.page.evaluate(() => localStorage.getItem('tessarin.layout.v1'));
    return text === null ? null : (JSON.parse(text) as unknown);
  }

  /**
   * Closes the test's own browser as a user would, so that it writes the page's storage; for the
   * host's browser it only lets go of it.
   */
  async close(): Promise<void> {
    await this.end();
  }
}

/** A command client and an event reader with the browser's secret. */
export async function clientOf(host: TessarinHost, browser: PageBrowser): Promise<CommandClient> {
  return CommandClient.open(host.address.port, await browser.secret());
}

export async function eventsOf(host: TessarinHost, browser: PageBrowser): Promise<EventReader> {
  return EventReader.open(host.address.port, await browser.secret());
}

/**
 * Ends a scenario with what it started, any of it possibly not started: the host by its tray's
 * "Exit" unless it has gone already, then the browser and the prefix. Answers the host's exit code.
 */
export async function endScenario(
  host: TessarinHost | undefined,
  browser: PageBrowser | undefined,
  prefix: Prefix | undefined,
): Promise<number | null | undefined> {
  const code = host?.running ? await host.quit() : host?.child.exitCode;
  await browser?.close();
  await prefix?.dispose();
  return code;
}

/** Waits until a first run has ended, with its welcome dialog open and its layout stored. */
export async function firstRunDone(browser: PageBrowser): Promise<void> {
  await browser.page.locator('dialog[open]').waitFor({ timeout: 60_000 });
  await waitFor('the first layout', async () => ((await browser.layout()) !== null ? true : undefined));
}
