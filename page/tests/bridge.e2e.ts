// The page's bridge on its two transports, with the same tests on each: web messages through a
// stub of the WebView2 control's `chrome.webview`, and HTTP through a loopback host of the
// test's own that, like Tessarin's, opens its event stream only after a while and sends an
// event only to the streams open at that moment.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { ORIGIN } from './harness';

const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';
const PAGE = `<!doctype html><script type="module">
import * as bridge from '/bridge.js';
window.bridge = bridge;
window.received = [];
</script>`;

type Answer = (args: Record<string, unknown>) => unknown;

/** The host side of one transport, as a test drives it. */
interface TestHost {
  answers: Record<string, Answer>;
  /** Refuses the page's subscription to events with this text. */
  refuseListen: string | null;
  calls: { command: string; args: unknown }[];
  emit(event: string, payload: unknown): Promise<void>;
  open(browser: Browser): Promise<Page>;
  close(): Promise<void>;
}

let bridgeModule = '';

beforeAll(async () => {
  const output = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL('../src/bridge.ts', import.meta.url)), formats: ['es'] },
    },
  });
  const bundle = (Array.isArray(output) ? output[0] : output) as { output: { code?: string }[] };
  bridgeModule = bundle.output[0].code ?? '';
});

// The WebView2 control's channel, stubbed: the page's messages go to the test, the test's
// messages come back as message events; events reach the page only once it has listened.
function webViewHost(): TestHost {
  let page: Page | undefined;
  let listening = false;
  const host: TestHost = {
    answers: {},
    refuseListen: null,
    calls: [],
    async emit(event, payload) {
      if (listening) await send({ event, payload });
    },
    async open(browser) {
      const context = await browser.newContext();
      await context.route(`${ORIGIN}/**`, async (route) => {
        const path = new URL(route.request().url()).pathname;
        if (path === '/bridge.js') {
          await route.fulfill({ contentType: 'text/javascript', body: bridgeModule });
        } else {
          await route.fulfill({ contentType: 'text/html', body: PAGE });
        }
      });
      await context.exposeFunction('toHost', async (text: string) => {
        const message = JSON.parse(text) as { id: number; plugin?: string; cmd: string; args: Record<string, unknown> };
        if (message.plugin === 'event' && message.cmd === 'listen') {
          if (host.refuseListen) {
            await send({ id: message.id, ok: false, error: host.refuseListen });
            return;
          }
          listening = true;
          await send({ id: message.id, ok: true, value: null });
          return;
        }
        const command = message.plugin ? `${message.plugin}.${message.cmd}` : message.cmd;
        host.calls.push({ command, args: message.args });
        try {
          const value = await answer(host, command, message.args);
          await send({ id: message.id, ok: true, value });
        } catch (error) {
          await send({ id: message.id, ok: false, error: String(error) });
        }
        await afterAnswer?.();
      });
      await context.addInitScript(() => {
        const listeners: ((event: { data: unknown }) => void)[] = [];
        const target = window as unknown as Record<string, unknown>;
        target.chrome = {
          webview: {
            postMessage: (message: unknown) => (target.toHost as (text: string) => void)(JSON.stringify(message)),
            addEventListener: (_type: string, listener: (event: { data: unknown }) => void) => listeners.push(listener),
          },
        };
        target.fromHost = (text: string) => {
          for (const listener of listeners) listener({ data: JSON.parse(text) });
        };
      });
      page = await context.newPage();
      await page.goto(`${ORIGIN}/index.html`);
      await page.waitForFunction(() => 'bridge' in window);
      return page;
    },
    async close() {
      await page?.context().close();
    },
  };
  const send = async (message: unknown) => {
    await page!.evaluate((text) => (window as unknown as { fromHost(text: string): void }).fromHost(text), JSON.stringify(message));
  };
  return host;
}

let afterAnswer: (() => Promise<void>) | undefined;

async function answer(host: TestHost, command: string, args: Record<string, unknown>): Promise<unknown> {
  const handler = host.answers[command];
  if (!handler) throw `Command ${command} not found`;
  return (await handler(args)) ?? null;
}

// A loopback host: the browser's proxy, serving the page, the commands and one event stream.
function loopbackHost(): TestHost {
  let server: Server | undefined;
  let browser: Browser | undefined;
  const streams = new Set<ServerResponse>();
  const host: TestHost = {
    answers: {},
    refuseListen: null,
    calls: [],
    async emit(event, payload) {
      for (const stream of streams) stream.write(`event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`);
    },
    async open() {
      server = createServer((request, response) => void serve(request, response));
      await new Promise<void>((resolve) => server!.listen(0, '127.0.0.1', resolve));
      const port = (server.address() as AddressInfo).port;
      browser = await chromium.launch({
        executablePath: CHROMIUM,
        args: ['--disable-gpu', `--proxy-server=http://127.0.0.1:${port}`, '--proxy-bypass-list=<-loopback>'],
      });
      const page = await browser.newPage();
      await page.goto(`${ORIGIN}/index.html`);
      await page.waitForFunction(() => 'bridge' in window);
      return page;
    },
    async close() {
      for (const stream of streams) stream.end();
      await browser?.close();
      server?.closeAllConnections();
      await new Promise<void>((resolve) => (server ? server.close(() => resolve()) : resolve()));
    },
  };
  const serve = async (request: IncomingMessage, response: ServerResponse) => {
    // The browser's own requests of other hosts (its updater) come through the proxy too.
    if (request.headers.host !== 'tessarin.localhost') {
      response.writeHead(404).end();
      return;
    }
    const path = new URL(request.url ?? '/', ORIGIN).pathname;
    if (path === '/events') {
      if (host.refuseListen) {
        response.writeHead(403, { 'Content-Type': 'text/plain' }).end(host.refuseListen);
        return;
      }
      // A busy host opens the stream late; events sent meanwhile reach nobody.
      await new Promise((resolve) => setTimeout(resolve, 300));
      response.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
      response.flushHeaders();
      streams.add(response);
      request.on('close', () => streams.delete(response));
      return;
    }
    if (request.method === 'POST') {
      let body = '';
      for await (const chunk of request) body += chunk;
      const command = path.startsWith('/plugin/')
        ? path.slice('/plugin/'.length).replace('/', '.')
        : decodeURIComponent(path.slice('/ipc/'.length));
      const args = JSON.parse(body || '{}') as Record<string, unknown>;
      host.calls.push({ command, args });
      try {
        const value = await answer(host, command, args);
        response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(value));
      } catch (error) {
        response.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8' }).end(String(error));
      }
      await afterAnswer?.();
      return;
    }
    const isModule = path === '/bridge.js';
    response
      .writeHead(200, { 'Content-Type': isModule ? 'text/javascript' : 'text/html' })
      .end(isModule ? bridgeModule : PAGE);
  };
  return host;
}

let sharedBrowser: Browser | undefined;
beforeAll(async () => {
  sharedBrowser = await chromium.launch({ executablePath: CHROMIUM, args: ['--disable-gpu'] });
});
afterAll(async () => {
  await sharedBrowser?.close();
});

describe.each([
  ['web messages', webViewHost],
  ['loopback', loopbackHost],
])('the bridge over %s', (_name, makeHost) => {
  let host: TestHost;
  let page: Page;

  const open = async () => {
    host = makeHost();
    host.answers = { ready: (args) => ({ echoed: args }), 'dialog.open': () => 'C:\\chosen' };
    page = await host.open(sharedBrowser!);
  };

  afterEach(async () => {
    afterAnswer = undefined;
    await host.close();
  });

  test('a command answers its value, a failure its error string', async () => {
    await open();
    host.answers.launch = () => {
      throw '@missing';
    };
    const outcome = await page.evaluate(async () => {
      const { invoke } = (window as unknown as { bridge: typeof import('../src/bridge') }).bridge;
      const value = await invoke('ready', { hotkey: 'Ctrl+Alt+Space' });
      const failure = await invoke('launch', { path: 'C:\\nothing' }).catch((error: unknown) => error);
      const unknown = await invoke('nosuch').catch((error: unknown) => error);
      return { value, failure, unknown };
    });
    expect(outcome).toEqual({
      value: { echoed: { hotkey: 'Ctrl+Alt+Space' } },
      failure: '@missing',
      unknown: 'Command nosuch not found',
    });
  });

  test('the open dialog is the dialog service\'s command with the options', async () => {
    await open();
    const chosen = await page.evaluate(() =>
      (window as unknown as { bridge: typeof import('../src/bridge') }).bridge.openDialog({ directory: true, multiple: false }),
    );
    expect(chosen).toBe('C:\\chosen');
    expect(host.calls).toEqual([{ command: 'dialog.open', args: { directory: true, multiple: false } }]);
  });

  test('an event sent right after "ready" reaches the listener', async () => {
    await open();
    afterAnswer = () => host.emit('shown', null);
    const received = await page.evaluate(async () => {
      const { invoke, listen } = (window as unknown as { bridge: typeof import('../src/bridge') }).bridge;
      const seen: unknown[] = [];
      let arrived!: () => void;
      const shown = new Promise<void>((resolve) => (arrived = resolve));
      await listen('shown', (payload) => {
        seen.push(payload);
        arrived();
      });
      await invoke('ready', {});
      await Promise.race([shown, new Promise((resolve) => setTimeout(resolve, 3000))]);
      return seen;
    });
    expect(received).toEqual([null]);
  });

  test('each listener gets its events until it unsubscribes', async () => {
    await open();
    await page.evaluate(async () => {
      const target = window as unknown as { bridge: typeof import('../src/bridge'); received: unknown[]; stop?: () => void };
      target.stop = await target.bridge.listen('drag-drop', (payload) => target.received.push(payload));
      await target.bridge.listen('shown', () => target.received.push('shown'));
    });
    await host.emit('drag-drop', { paths: ['C:\\a.txt'], position: { x: 1, y: 2 } });
    await expect.poll(() => page.evaluate(() => (window as unknown as { received: unknown[] }).received)).toEqual([
      { paths: ['C:\\a.txt'], position: { x: 1, y: 2 } },
    ]);
    await page.evaluate(() => (window as unknown as { stop(): void }).stop());
    await host.emit('drag-drop', { paths: ['C:\\b.txt'], position: { x: 3, y: 4 } });
    await host.emit('shown', null);
    await expect.poll(() => page.evaluate(() => (window as unknown as { received: unknown[] }).received)).toEqual([
      { paths: ['C:\\a.txt'], position: { x: 1, y: 2 } },
      'shown',
    ]);
  });

  test('a refused subscription fails the listen', async () => {
    await open();
    host.refuseListen = 'event.listen not allowed on window "main"';
    const outcome = await page.evaluate(() =>
      (window as unknown as { bridge: typeof import('../src/bridge') }).bridge
        .listen('shown', () => {})
        .then(() => 'listening', (error: unknown) => `refused: ${String(error)}`),
    );
    expect(outcome).toMatch(/^refused: /);
  });
});

// The browser opens only a few connections to the loopback host's origin; a call made while
// dozens of background calls wait for one must not wait behind them all.
describe('the bridge over loopback with background calls queued', () => {
  let host: TestHost | undefined;

  afterEach(async () => {
    await host?.close();
  });

  test('a call made after thirty background calls reaches the host before most of them', async () => {
    host = loopbackHost();
    host.answers = {
      icon: () => new Promise((resolve) => setTimeout(() => resolve(null), 50)),
      ready: () => true,
    };
    const page = await host.open(sharedBrowser!);
    await page.evaluate(async () => {
      const { invoke } = (window as unknown as { bridge: typeof import('../src/bridge') }).bridge;
      const icons = Array.from({ length: 30 }, (_, n) => invoke('icon', { path: `C:\\app${n}.exe` }, { background: true }));
      await invoke('ready', {});
      await Promise.all(icons);
    });
    const readyAt = host.calls.findIndex((call) => call.command === 'ready');
    expect(host.calls).toHaveLength(31);
    // Six connections at most are busy with icons when it is made; it takes the first one freed.
    expect(readyAt).toBeGreaterThanOrEqual(0);
    expect(readyAt).toBeLessThan(12);
  });
});
