// A scripted host for browser tests: Debian's Chromium renders the built page (page/dist) under
// the page's own origin while the test answers every command and pushes the host's events.
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page, type Route } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

export const ORIGIN = 'http://tessarin.localhost';
// TESSARIN_PAGE_DIST lets parallel runs each test a build of their own.
const DIST = process.env.TESSARIN_PAGE_DIST ?? fileURLToPath(new URL('../dist/', import.meta.url));
const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

/** A command's scripted answer: return the JSON answer, or throw the error string. */
export type CommandHandler = (args: Record<string, unknown>) => unknown;

/** A handler that answers every call with the error string `text`. */
export function failsWith(text: string): CommandHandler {
  return () => {
    throw text;
  };
}

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** An answer that the test releases later, to order answers as it likes. */
export interface Deferred<T = unknown> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** What a plain installed host answers. */
export function defaultHandlers(): Record<string, CommandHandler> {
  return {
    windows_language: () => null,
    reset_layout: () => false,
    defaults: () => [],
    icon: () => null,
    ready: () => true,
    update_tray: () => null,
    open_windows: () => ({}),
    launch: () => null,
    dismiss: () => null,
    recording: () => null,
    startup_enabled: () => false,
    apply_settings: () => null,
    running_programs: () => [],
  };
}

export interface HostOptions {
  /** Page storage before the page loads (key to value). */
  storage?: Record<string, string>;
  /** Replaces the default answers of these commands. */
  handlers?: Record<string, CommandHandler>;
  /** Answer for the native open dialog. */
  openDialog?: CommandHandler;
  /** Storage keys whose writes throw, as a full or unavailable storage does. */
  failingWrites?: string[];
  /** Storage keys whose writes are silently lost: no exception, nothing stored. */
  droppedWrites?: string[];
  viewport?: { width: number; height: number };
  /** Physical pixels per CSS pixel (window.devicePixelRatio). */
  deviceScaleFactor?: number;
  /** The browser's own UI language (navigator.language). */
  locale?: string;
  /** Installs Playwright's fake clock before the page loads. */
  fakeClock?: boolean;
}

export class ScriptedHost {
  readonly calls: Call[] = [];
  readonly handlers: Record<string, CommandHandler>;
  openDialog: CommandHandler;
  /** Number of times the page opened the event stream. */
  eventStreamRequests = 0;
  private readonly queued: string[] = [];
  private wake: (() => void) | null = null;
  private closed = false;

  constructor(options: HostOptions) {
    this.handlers = { ...defaultHandlers(), ...options.handlers };
    this.openDialog = options.openDialog ?? (() => null);
  }

  /** Calls of one command, in the order the page made them. */
  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  /** Sends a host event to the page (delivered once the page's event stream is open). */
  emit(event: string, data: unknown = null): void {
    this.queued.push(`event: ${event}\ndata: ${JSON.stringify(data)}\n\n`);
    this.wake?.();
  }

  close(): void {
    this.closed = true;
    this.wake?.();
  }

  async route(route: Route): Promise<void> {
    const request = route.request();
    const url = new URL(request.url());
    if (url.pathname.startsWith('/ipc/')) {
      const command = decodeURIComponent(url.pathname.slice('/ipc/'.length));
      await this.answer(route, command, request.postData());
    } else if (url.pathname === '/plugin/dialog/open') {
      await this.answer(route, '/plugin/dialog/open', request.postData());
    } else if (url.pathname === '/events') {
      await this.stream(route);
    } else {
      await serveAsset(route, url.pathname);
    }
  }

  private async answer(route: Route, command: string, body: string | null): Promise<void> {
    const args = body ? (JSON.parse(body) as Record<string, unknown>) : {};
    this.calls.push({ command, args });
    const handler =
      command === '/plugin/dialog/open' ? this.openDialog : (this.handlers[command] ?? null);
    let status = 200;
    let text: string;
    try {
      if (!handler) throw `unknown command ${command}`;
      text = JSON.stringify((await handler(args)) ?? null);
    } catch (error) {
      status = 400;
      text = String(error);
    }
    await route
      .fulfill({
        status,
        contentType: status === 200 ? 'application/json' : 'text/plain; charset=utf-8',
        body: text,
      })
      .catch(() => {});
  }

  // The event stream is long-polled: each request is held until an event is queued, answered
  // with the queued events, and the browser's EventSource reconnects at once (retry 1 ms). The
  // first request is answered at once, so that the page's subscription opens without a wait.
  private async stream(route: Route): Promise<void> {
    this.eventStreamRequests += 1;
    const deadline = this.eventStreamRequests === 1 ? 0 : Date.now() + 2000;
    while (this.queued.length === 0 && !this.closed && Date.now() < deadline) {
      await new Promise<void>((resume) => {
        this.wake = resume;
        setTimeout(resume, 100);
      });
      this.wake = null;
    }
    const body = `retry: 1\n\n${this.queued.splice(0).join('')}`;
    await route
      .fulfill({ status: 200, contentType: 'text/event-stream', body })
      .catch(() => {});
  }
}

async function serveAsset(route: Route, pathname: string): Promise<void> {
  const relative = normalize(pathname === '/' ? '/index.html' : pathname).replace(/^[/\\]+/, '');
  if (relative.startsWith('..')) {
    await route.fulfill({ status: 404, body: '' });
    return;
  }
  try {
    const body = await readFile(join(DIST, relative));
    await route.fulfill({
      status: 200,
      contentType: CONTENT_TYPES[extname(relative)] ?? 'application/octet-stream',
      body,
    });
  } catch {
    await route.fulfill({ status: 404, body: '' });
  }
}

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, args: ['--disable-gpu'] });
}

/** One Chromium for the calling test file: started before its first test, closed after its last. */
export function useBrowser(): () => Browser {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  return () => {
    if (!browser) throw new Error('the browser starts in beforeAll');
    return browser;
  };
}

export interface Launched {
  context: BrowserContext;
  page: Page;
  host: ScriptedHost;
  /** Console errors and uncaught exceptions of the page. */
  errors: string[];
}

/** Opens the page in a fresh profile with a scripted host; resolves once the page has loaded. */
export async function openLauncher(browser: Browser, options: HostOptions = {}): Promise<Launched> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1920, height: 1080 },
    locale: options.locale ?? 'en-US',
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
  });
  const host = new ScriptedHost(options);
  await context.route(`${ORIGIN}/**`, (route) => host.route(route));
  await context.addInitScript(
    ({ storage, failing, dropped }) => {
      if (!sessionStorage.getItem('harness.seeded')) {
        sessionStorage.setItem('harness.seeded', '1');
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      }
      if (failing.length > 0 || dropped.length > 0) {
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key: string, value: string) {
          if (this === localStorage && failing.includes(key)) {
            throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          }
          if (this === localStorage && dropped.includes(key)) return;
          setItem.call(this, key, value);
        };
      }
    },
    {
      storage: options.storage ?? {},
      failing: options.failingWrites ?? [],
      dropped: options.droppedWrites ?? [],
    },
  );
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  if (options.fakeClock) await page.clock.install();
  await page.goto(`${ORIGIN}/index.html`);
  return { context, page, host, errors };
}

/**
 * Opens the page with `stored` in its storage under the options' own entries, and waits for the
 * end of its start-up.
 */
export async function startLauncher(
  browser: Browser,
  options: HostOptions = {},
  stored: Record<string, string> = {},
): Promise<Launched> {
  const launched = await openLauncher(browser, {
    ...options,
    storage: { ...stored, ...options.storage },
  });
  await waitForStart(launched.host);
  return launched;
}

/** Waits until the page has called a command at least `count` times. */
export async function waitForCall(
  host: ScriptedHost,
  command: string,
  count = 1,
  timeout = 5000,
): Promise<Record<string, unknown>[]> {
  const deadline = Date.now() + timeout;
  while (host.callsOf(command).length < count) {
    if (Date.now() > deadline) {
      throw new Error(`the page called ${command} ${host.callsOf(command).length} times, not ${count}`);
    }
    await new Promise((resume) => setTimeout(resume, 10));
  }
  return host.callsOf(command);
}

/** Waits for the end of start-up: `ready` answered and the first tray texts sent. */
export async function waitForStart(host: ScriptedHost): Promise<void> {
  await waitForCall(host, 'update_tray');
}

export async function closeLauncher(launched: Launched): Promise<void> {
  launched.host.close();
  await launched.context.close();
}
