// The command protocol and the web view's guards against the running Tessarin.exe, from a
// process other than the browser: a soak of random calls over several connections at once, and
// requests that the guards must refuse without doing anything.
import { existsSync, readFileSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  CommandClient,
  Connection,
  EventReader,
  pageHeaders,
  request,
  type RawRequest,
} from './client';
import { PageBrowser, TessarinHost, dataFolderFiles, endScenario, firstRunDone } from './host';
import { COMMANDS, Random, answerFits, expected, randomCall } from './soak';
import { Prefix, desktop, sleep } from './wine';

const CONNECTIONS = 8;
const CALLS_PER_CONNECTION = 400;
const NOTEPAD = 'C:\\windows\\system32\\notepad.exe';

let prefix: Prefix;
let host: TessarinHost;
let browser: PageBrowser;
let secret: string;

beforeAll(async () => {
  prefix = await Prefix.fresh();
  host = await TessarinHost.start(prefix);
  browser = await PageBrowser.open(host, join(prefix.dir, 'profile'));
  secret = await browser.secret();
  await firstRunDone(browser);
});

afterAll(async () => {
  expect(await endScenario(host, browser, prefix)).toBe(0);
});

describe('web view guards, checked from a second process', () => {
  const good = (): RawRequest => ({
    method: 'POST',
    target: '/ipc/windows_language',
    headers: pageHeaders(secret),
    body: '{}',
  });

  test('the server listens on 127.0.0.1 alone', async () => {
    const port = host.address.port;
    const hexPort = port.toString(16).toUpperCase().padStart(4, '0');
    const listening = readFileSync('/proc/net/tcp', 'utf8')
      .split('\n')
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields[1]?.endsWith(`:${hexPort}`) && fields[3] === '0A')
      .map((fields) => fields[1]);
    expect(listening).toEqual([`0100007F:${hexPort}`]);
    const tcp6 = existsSync('/proc/net/tcp6') ? readFileSync('/proc/net/tcp6', 'utf8') : '';
    expect(tcp6.split('\n').some((line) => line.includes(`:${hexPort} `) && / 0A /.test(line))).toBe(false);

    expect((await request(port, good())).status).toBe(200);
    await expect(request(port, good(), '127.0.0.2')).rejects.toThrow(/ECONNREFUSED/);
    const outside = Object.values(networkInterfaces())
      .flat()
      .filter((address) => address && address.family === 'IPv4' && !address.internal);
    for (const address of outside) {
      await expect(request(port, good(), address!.address)).rejects.toThrow(/ECONNREFUSED/);
    }
  });

  test('requests without the secret, from a foreign host or origin are refused', async () => {
    const port = host.address.port;
    const headers = pageHeaders(secret);
    const without = (name: string) => Object.fromEntries(Object.entries(headers).filter(([key]) => key !== name));
    const cases: [string, RawRequest][] = [
      ['no cookie', { ...good(), headers: without('Cookie') }],
      ['wrong secret', { ...good(), headers: { ...headers, Cookie: `tessarin_token=${'0'.repeat(secret.length)}` } }],
      ['secret with a suffix', { ...good(), headers: { ...headers, Cookie: `tessarin_token=${secret}x` } }],
      ['empty secret', { ...good(), headers: { ...headers, Cookie: 'tessarin_token=' } }],
      ['foreign Host', { ...good(), headers: { ...headers, Host: 'evil.example' } }],
      ['loopback Host', { ...good(), headers: { ...headers, Host: `127.0.0.1:${port}` } }],
      ['no Host', { ...good(), headers: without('Host') }],
      ['foreign absolute target', { ...good(), target: 'http://evil.example/ipc/windows_language' }],
      ['POST without Origin', { ...good(), headers: without('Origin') }],
      ['foreign Origin', { ...good(), headers: { ...headers, Origin: 'http://evil.example' } }],
      ['null Origin', { ...good(), headers: { ...headers, Origin: 'null' } }],
      ['Origin with another port', { ...good(), headers: { ...headers, Origin: 'http://tessarin.localhost:8080' } }],
      ['cross-site fetch', { ...good(), headers: { ...headers, 'Sec-Fetch-Site': 'cross-site' } }],
      ['asset without cookie', { method: 'GET', target: '/index.html', headers: { Host: 'tessarin.localhost' } }],
      ['asset for a foreign origin', { method: 'GET', target: '/index.html', headers: { ...without('Content-Type'), Origin: 'http://evil.example' } }],
      ['events without cookie', { method: 'GET', target: '/events', headers: { Host: 'tessarin.localhost' } }],
      ['dialog without cookie', { method: 'POST', target: '/plugin/dialog/open', headers: without('Cookie'), body: '{}' }],
    ];
    for (const [name, req] of cases) {
      const response = await request(port, req);
      expect(response.status, name).toBe(403);
      expect(response.headers['set-cookie'], name).toBeUndefined();
    }
    expect((await request(port, good())).status).toBe(200);
  });

  test('the start token works once: the browser used it, a second process cannot', async () => {
    const start = new URL(host.address.url);
    const response = await request(host.address.port, {
      method: 'GET',
      target: start.pathname + start.search,
      headers: { Host: 'tessarin.localhost' },
    });
    expect(response.status).toBe(403);
    expect(response.headers['set-cookie']).toBeUndefined();
  });

  test('nothing but the embedded assets is served', async () => {
    const headers = { Host: 'tessarin.localhost', Cookie: `tessarin_token=${secret}` };
    for (const target of ['/../../../windows/win.ini', '/%2e%2e/%2e%2e/windows/win.ini', '/C:/windows/win.ini', '/ipc']) {
      const response = await request(host.address.port, { method: 'GET', target, headers });
      expect(response.status, target).not.toBe(200);
      expect(response.body, target).not.toMatch(/\[fonts\]|for 16-bit app support/i);
    }
    const page = await request(host.address.port, { method: 'GET', target: '/index.html', headers });
    expect(page.status).toBe(200);
    expect(page.headers['content-security-policy']).toBeTruthy();
  });

  test('a refused command does nothing: no program starts, the window is not hidden', async () => {
    const port = host.address.port;
    const client = await CommandClient.open(port, secret);
    // Show the window through the tray, then try to hide it and to start notepad without the secret.
    if (!(await host.mainWindowVisible())) await host.tray('click');
    await host.waitVisible(true);
    const noSecret = { ...pageHeaders(secret), Cookie: 'tessarin_token=forged' };
    const foreign = { ...pageHeaders(secret), Origin: 'http://evil.example' };
    for (const headers of [noSecret, foreign]) {
      const launch = await request(port, {
        method: 'POST',
        target: '/ipc/launch',
        headers,
        body: JSON.stringify({ path: NOTEPAD, reuse: false, newWindow: true }),
      });
      expect(launch.status).toBe(403);
      const dismiss = await request(port, { method: 'POST', target: '/ipc/dismiss', headers, body: '{}' });
      expect(dismiss.status).toBe(403);
    }
    await sleep(2000);
    expect(await host.mainWindowVisible()).toBe(true);
    expect((await desktop(prefix)).filter((window) => window.program.toLowerCase() === 'notepad.exe')).toEqual([]);
    expect(await client.value('open_windows', { paths: [NOTEPAD] })).toEqual({});
    client.close();
  });
});

describe('dispatcher', () => {
  test('each command of the table is reached by its exact name', async () => {
    const client = await CommandClient.open(host.address.port, secret);
    for (const command of Object.keys(COMMANDS)) {
      const outcome = await client.call(command, {});
      const text = outcome.ok ? '' : outcome.error;
      expect(text, command).not.toBe(`Command ${command} not found`);
    }
    client.close();
  });
});

describe('calls in flight at once', () => {
  test('each of the four slow commands, several at once, answers every call', async () => {
    const clients = await Promise.all(Array.from({ length: 4 }, () => CommandClient.open(host.address.port, secret)));
    const calls: [string, unknown][] = [
      ['defaults', {}],
      ['running_programs', {}],
      ['open_windows', { paths: [NOTEPAD] }],
      ['icon', { path: NOTEPAD }],
    ];
    for (const [command, args] of calls) {
      const outcomes = await Promise.all(
        clients.map((client) => client.call(command, args, 20_000).then((outcome) => outcome.ok, String)),
      );
      expect(outcomes, command).toEqual([true, true, true, true]);
    }
    for (const client of clients) client.close();
  });
});

describe('protocol soak', () => {
  test('every random call is answered once, with its command form, and nothing is disturbed', async () => {
    const storageBefore = await browser.storage();
    const filesBefore = dataFolderFiles(prefix);
    const events = await EventReader.open(host.address.port, secret);
    const failures: string[] = [];
    let answered = 0;
    let rejected = 0;

    const connections = await Promise.all(
      Array.from({ length: CONNECTIONS }, () => Connection.open(host.address.port)),
    );
    await Promise.all(
      connections.map(async (connection, index) => {
        const random = new Random(0x9e3779b9 ^ (index + 1) * 2654435761);
        for (let n = 0; n < CALLS_PER_CONNECTION; n++) {
          const call = randomCall(random);
          const req: RawRequest = {
            method: 'POST',
            target: `/ipc/${encodeURIComponent(call.command)}`,
            headers: pageHeaders(secret),
            body: call.body,
          };
          const where = `${call.command} ${call.body.slice(0, 200)}`;
          let response;
          try {
            response = await connection.send(req, 60_000);
          } catch (error) {
            failures.push(`${where}: ${String(error)}`);
            return;
          }
          answered++;
          const want = expected(call);
          if (want.kind === 'refused') {
            if (response.status !== 404) failures.push(`${where}: wanted 404, got ${response.status} ${response.body}`);
            continue;
          }
          if (response.status !== 200 && response.status !== 400) {
            failures.push(`${where}: status ${response.status} ${response.body}`);
            continue;
          }
          const ok = response.status === 200;
          let value: unknown = response.body;
          if (ok) {
            try {
              value = JSON.parse(response.body);
            } catch {
              failures.push(`${where}: answer is not JSON: ${response.body.slice(0, 200)}`);
              continue;
            }
          }
          if (!ok) rejected++;
          if (want.kind === 'not found' && (ok || response.body !== want.text)) {
            failures.push(`${where}: wanted "${want.text}", got ${response.status} ${response.body}`);
          } else if (want.kind === 'rejected') {
            const text = String(value);
            if (ok || !text.startsWith(want.prefix) || (want.text && text !== want.text)) {
              failures.push(`${where}: wanted "${want.text ?? want.prefix}", got ${response.status} ${text}`);
            }
          } else if (want.kind === 'runs' && !answerFits(call.command, ok, value)) {
            failures.push(`${where}: answer does not fit: ${response.status} ${response.body.slice(0, 200)}`);
          }
        }
      }),
    );
    if (!host.running) failures.unshift(`the host ended with ${host.child.exitCode}: ${host.log()}`);
    expect(failures.slice(0, 20)).toEqual([]);
    // Nothing more may arrive on any connection once every call has its answer.
    await sleep(500);
    for (const connection of connections) {
      expect(connection.unexpected).toEqual([]);
      expect(connection.isClosed).toBe(false);
      connection.close();
    }
    events.close();

    expect(answered).toBe(CONNECTIONS * CALLS_PER_CONNECTION);
    expect(rejected).toBeGreaterThan(0);
    expect(host.running).toBe(true);
    // Every `ready` and `launch` that showed the window told the event stream.
    expect(events.count('shown')).toBeGreaterThan(0);

    const client = await CommandClient.open(host.address.port, secret);
    expect(await client.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    client.close();
    expect(await browser.storage()).toEqual(storageBefore);
    expect(dataFolderFiles(prefix)).toEqual(filesBefore);
    expect(browser.errors.filter((error) => !error.includes('toast'))).toEqual([]);
  });
});
