// The page as Tessarin.exe serves it: the host runs under Wine and writes its start address to a
// file (so that this test owns the browser); Chromium reaches it through the host's proxy port.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const WIN_BUILD = join(process.env.TESSARIN_BUILD_ROOT ?? join(ROOT, 'build'), 'win');
const EXE = join(WIN_BUILD, 'src', 'app', 'Tessarin.exe');
const TRAY_DRIVER = join(WIN_BUILD, 'fixtures', 'tray_driver.exe');
const WINE64 = process.env.TESSARIN_WINE64 ?? 'wine64';
const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';
const ORIGIN = 'http://tessarin.localhost';
const POLICY =
  "default-src 'self' ipc: http://tessarin.localhost; img-src 'self' data:; style-src 'self' 'unsafe-inline'";

const scratch = mkdtempSync(join(tmpdir(), 'tessarin-host-'));
const windows = (path: string) => `Z:${path.replaceAll('/', '\\')}`;
const sleep = (ms: number) => new Promise((resume) => setTimeout(resume, ms));

let host: ChildProcess;
let hostExit: Promise<number | null>;
let address: { url: string; proxy: string };
let browser: Browser;
let context: BrowserContext;
let page: Page;
let secret: string;

async function waitFor<T>(probe: () => T | undefined | Promise<T | undefined>, ms = 20_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > end) throw new Error('timed out');
    await sleep(100);
  }
}

/** Runs the tray driver fixture; its exit code and what it wrote. */
async function trayDriver(...args: string[]): Promise<{ code: number | null; output: string }> {
  const out = join(scratch, `driver-${Date.now()}-${Math.random()}.txt`);
  const child = spawn(WINE64, [TRAY_DRIVER, windows(out), ...args], { stdio: 'ignore' });
  const code = await new Promise<number | null>((done) => child.on('exit', done));
  return { code, output: existsSync(out) ? readFileSync(out, 'utf8').trim() : '' };
}

async function mainVisible(): Promise<boolean> {
  const { code, output } = await trayDriver('visible', '0');
  expect(code).toBe(0);
  return output === '1';
}

/** "Open Tessarin" in the tray menu: shows the window whatever its state. */
async function showFromTray() {
  expect((await trayDriver('choose', '0', '0')).code).toBe(0);
  await waitFor(async () => ((await mainVisible()) ? true : undefined));
}

/** Calls a host command from the page, as the bridge does. */
function invoke(command: string, args: unknown = {}) {
  return page.evaluate(
    async ([name, body]) => {
      const response = await fetch(`/ipc/${encodeURIComponent(name as string)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      return { status: response.status, text: await response.text() };
    },
    [command, args] as const,
  );
}

/** A request from outside the browser, straight to the host's port, in proxy form. */
function raw(options: {
  method: string;
  path: string;
  host?: string;
  headers?: Record<string, string>;
  body?: string;
}): Promise<{ status: number; text: string }> {
  const port = Number(new URL(address.proxy).port);
  const target = `http://${options.host ?? 'tessarin.localhost'}${options.path}`;
  return new Promise((resolve, reject) => {
    const sent = request(
      {
        host: '127.0.0.1',
        port,
        method: options.method,
        path: target,
        headers: { Host: options.host ?? 'tessarin.localhost', ...options.headers },
      },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (text += chunk));
        response.on('end', () => resolve({ status: response.statusCode ?? 0, text }));
      },
    );
    sent.on('error', reject);
    sent.end(options.body);
  });
}

beforeAll(async () => {
  const urlFile = join(scratch, 'page.json');
  const log = openSync(join(scratch, 'host.log'), 'w');
  host = spawn(WINE64, [EXE], {
    env: { ...process.env, TESSARIN_WEBVIEW_URL_FILE: windows(urlFile) },
    stdio: ['ignore', log, log],
  });
  hostExit = new Promise((done) => host.on('exit', (code) => done(code)));
  address = await waitFor(() =>
    existsSync(urlFile) && readFileSync(urlFile, 'utf8').length > 0
      ? JSON.parse(readFileSync(urlFile, 'utf8'))
      : undefined,
  );
  const root = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: [
      ...(root ? ['--no-sandbox'] : []),
      `--proxy-server=${address.proxy}`,
      '--proxy-bypass-list=<-loopback>',
      '--disable-gpu',
    ],
  });
  context = await browser.newContext();
  page = await context.newPage();
});

afterAll(async () => {
  await browser?.close();
  if (host && host.exitCode === null) host.kill();
  const log = join(scratch, 'host.log');
  if (existsSync(log) && readFileSync(log, 'utf8').trim()) console.log(readFileSync(log, 'utf8'));
  rmSync(scratch, { recursive: true, force: true });
});

describe('the page served by Tessarin.exe', () => {
  test('loads from the asset table under the content security policy', async () => {
    const response = await page.goto(address.url);
    expect(response?.url()).toBe(`${ORIGIN}/index.html`);
    expect(response?.status()).toBe(200);
    expect(response?.headers()['content-security-policy']).toBe(POLICY);
    await expect.poll(() => page.title()).toBe('Tessarin');
    await expect.poll(() => page.locator('#app > *').count()).toBeGreaterThan(0);
    const cookie = (await context.cookies()).find((each) => each.name === 'tessarin_token');
    expect(cookie?.httpOnly).toBe(true);
    secret = cookie?.value ?? '';
    expect(secret).toMatch(/^[0-9a-f]{64}$/);
  });

  test('answers windows_language, an unknown name and dismiss', async () => {
    const language = await invoke('windows_language');
    expect(language.status).toBe(200);
    expect(JSON.parse(language.text)).toMatch(/^[a-z]{2,3}(-[A-Za-z0-9]+)*$/);

    expect(await invoke('Windows_language')).toEqual({
      status: 400,
      text: 'Command Windows_language not found',
    });

    await showFromTray();
    expect(await invoke('dismiss')).toEqual({ status: 200, text: 'null' });
    expect(await mainVisible()).toBe(false);
  });

  test('sends "shown" to the page when the tray menu shows the window', async () => {
    const shown = page.evaluate(
      () =>
        new Promise<string>((resolve) => {
          const events = new EventSource('/events');
          events.addEventListener('open', () => (window as unknown as { ready: boolean }).ready = true);
          events.addEventListener('shown', (event) => {
            events.close();
            resolve((event as MessageEvent<string>).data);
          });
        }),
    );
    await page.waitForFunction(() => (window as unknown as { ready?: boolean }).ready === true);
    expect((await trayDriver('choose', '0', '0')).code).toBe(0);
    expect(await shown).toBe('null');
    expect(await mainVisible()).toBe(true);
    expect(await invoke('dismiss')).toEqual({ status: 200, text: 'null' });
  });

  test('update_tray answers null, and an ill-typed one is refused', async () => {
    expect(
      await invoke('update_tray', { show: 'Открыть', quit: 'Выход', tooltip: 'Tessarin • Ctrl+Alt+Space' }),
    ).toEqual({ status: 200, text: 'null' });
    const refused = await invoke('update_tray', { show: 'Open', quit: 1, tooltip: '' });
    expect(refused.status).toBe(400);
    expect(refused.text).toContain('invalid args `quit` for command `update_tray`');
  });

  test('refuses requests that are not the page own, with nothing run', async () => {
    await showFromTray();
    const page_headers = {
      Cookie: `tessarin_token=${secret}`,
      Origin: ORIGIN,
      'Content-Type': 'application/json',
    };
    const dismiss = { method: 'POST', path: '/ipc/dismiss', body: '{}' };
    const refusals: Parameters<typeof raw>[0][] = [
      { ...dismiss, headers: { Origin: ORIGIN } },
      { ...dismiss, headers: { ...page_headers, Cookie: `tessarin_token=${'0'.repeat(64)}` } },
      { ...dismiss, host: 'evil.localhost', headers: page_headers },
      { ...dismiss, headers: { ...page_headers, Origin: 'http://evil.localhost' } },
      { ...dismiss, headers: { Cookie: `tessarin_token=${secret}` } },
      { method: 'GET', path: '/index.html', headers: {} },
    ];
    for (const each of refusals) expect((await raw(each)).status).toBe(403);

    // The same call with the page's credentials does run: the refusals above were not luck.
    for (const path of ['/../../etc/passwd', '/index.html.br', '/src/main.ts', '/ipc']) {
      expect((await raw({ method: 'GET', path, headers: page_headers })).status).toBe(404);
    }

    const other = await context.newPage();
    await other.route('http://evil.localhost/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>evil</title>' }),
    );
    await other.goto('http://evil.localhost/');
    const crossOrigin = await other.evaluate(async () => {
      try {
        const response = await fetch('http://tessarin.localhost/ipc/dismiss', {
          method: 'POST',
          credentials: 'include',
          headers: { 'Content-Type': 'application/json' },
          body: '{}',
        });
        return `status ${response.status}`;
      } catch (error) {
        return `blocked ${String(error)}`;
      }
    });
    expect(crossOrigin).toMatch(/^blocked/);
    await other.close();

    for (const command of ['window/hide', 'window/close', 'dialog/message', 'global-shortcut/register']) {
      const refused = await page.evaluate(async (path) => {
        const response = await fetch(`/plugin/${path}`, { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } });
        return { status: response.status, text: await response.text() };
      }, command);
      expect(refused.status).toBe(400);
      expect(refused.text).toContain('not allowed');
    }

    // The open dialog is granted: its request reaches the dialog service, which reads it.
    const several = await page.evaluate(async () => {
      const response = await fetch('/plugin/dialog/open', {
        method: 'POST',
        body: JSON.stringify({ directory: false, multiple: true }),
        headers: { 'Content-Type': 'application/json' },
      });
      return { status: response.status, text: await response.text() };
    });
    expect(several).toEqual({ status: 400, text: 'dialog.open: choosing several paths is not supported' });

    expect(await mainVisible()).toBe(true);
    expect((await raw({ ...dismiss, headers: page_headers })).status).toBe(200);
    expect(await mainVisible()).toBe(false);
  });

  test('"Exit" in the tray menu ends the host with exit code 0', async () => {
    expect((await trayDriver('choose', '0', '1')).code).toBe(0);
    expect(await Promise.race([hostExit, sleep(20_000).then(() => 'still running')])).toBe(0);
  });
});
