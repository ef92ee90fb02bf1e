// The web view server against peers that are not the page, with the running Tessarin.exe: heads
// that never end, more connections than it keeps, and a flood of malformed, refused and trickled
// requests from many connections while the page goes on calling commands.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { CommandClient, Peer, pageHeaders } from './client';
import { PageBrowser, TessarinHost, dataFolderFiles, endScenario, firstRunDone } from './host';
import { Prefix, sleep, waitFor } from './wine';

// The server's figures (src/core/web_exchange.hpp).
const HEAD_TIME_LIMIT = 10_000;
const MAX_OPEN_CONNECTIONS = 64;
// Slack for a loaded machine: the limit is checked by a timer of the host's own.
const LATE = 5_000;

let prefix: Prefix;
let host: TessarinHost;
let browser: PageBrowser;
let secret: string;

/** One command called by the page itself, through the browser's own connections. */
async function pageCall(command: string): Promise<number> {
  return browser.page.evaluate(async (name) => {
    try {
      const response = await fetch(`/ipc/${name}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: '{}',
      });
      await response.text();
      return response.status;
    } catch {
      return 0;
    }
  }, command);
}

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

describe('connections that are not the page', () => {
  test('a head that does not end in time is closed; the page waits between its calls as long as it likes', async () => {
    const port = host.address.port;
    const page = await CommandClient.open(port, secret);
    expect((await page.call('windows_language')).ok).toBe(true);
    const pageTrickling = await Peer.open(port);
    pageTrickling.write(`POST /ipc/windows_language HTTP/1.1\r\nCookie: tessarin_token=${secret}\r\n`);
    const silent = await Peer.open(port);
    const trickler = await Peer.open(port);
    const head = 'GET http://tessarin.localhost/index.html HTTP/1.1\r\nHost: tessarin.localhost\r\nX-Slow: ';
    let sent = 0;
    const drip = setInterval(() => trickler.write(head[sent++ % head.length]), 500);
    try {
      const [silentClosed, tricklerClosed, pageTricklingClosed] = await Promise.all(
        [silent, trickler, pageTrickling].map((peer) => peer.closed(HEAD_TIME_LIMIT + LATE)),
      );
      for (const closed of [silentClosed, tricklerClosed, pageTricklingClosed]) {
        expect(closed).toBeGreaterThanOrEqual(HEAD_TIME_LIMIT - 500);
        expect(closed).toBeLessThan(HEAD_TIME_LIMIT + LATE);
      }
      expect(trickler.received.length).toBe(0);
    } finally {
      clearInterval(drip);
    }
    // The page's connection sat idle past the limit and still carries calls.
    expect(await page.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    page.close();
  });

  test('past the cap new connections are closed at once, the open ones keep working', async () => {
    const port = host.address.port;
    const page = await CommandClient.open(port, secret);
    expect((await page.call('windows_language')).ok).toBe(true);
    const crowd: Peer[] = [];
    for (let n = 0; n < MAX_OPEN_CONNECTIONS + 16; n++) crowd.push(await Peer.open(port));
    await sleep(1500);
    const closedAtOnce = crowd.filter((peer) => peer.closedAfter !== undefined);
    const kept = crowd.length - closedAtOnce.length;
    // The page's own connections (this client, the browser's calls and its event stream) hold
    // some of the places.
    expect(kept).toBeLessThan(MAX_OPEN_CONNECTIONS);
    expect(kept).toBeGreaterThan(MAX_OPEN_CONNECTIONS - 16);
    for (const peer of closedAtOnce) expect(peer.closedAfter).toBeLessThan(1500);

    expect(await page.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    expect(await pageCall('windows_language')).toBe(200);

    // Once the crowd is closed for its silence, new connections are taken again.
    await Promise.all(crowd.map((peer) => peer.closed(HEAD_TIME_LIMIT + LATE)));
    expect(crowd.filter((peer) => peer.closedAfter === undefined)).toEqual([]);
    const later = await CommandClient.open(port, secret);
    expect(await later.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    later.close();
    page.close();
  });
});

describe('event streams', () => {
  test('streams that the browser closed give their places back', async () => {
    const port = host.address.port;
    const refused: number[] = [];
    for (let n = 0; n < MAX_OPEN_CONNECTIONS + 16; n++) {
      const stream = await Peer.open(port);
      stream.write(
        `GET http://tessarin.localhost/events HTTP/1.1\r\nHost: tessarin.localhost\r\n` +
          `Cookie: tessarin_token=${secret}\r\nAccept: text/event-stream\r\n\r\n`,
      );
      const status = await waitFor('the stream', () => stream.status ?? (stream.closedAfter !== undefined ? 0 : undefined), 5_000);
      if (status !== 200) refused.push(n);
      stream.destroy();
    }
    expect(refused).toEqual([]);
    const page = await CommandClient.open(port, secret);
    expect(await page.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    page.close();
  });
});

describe('flood', () => {
  test('malformed, refused and trickled requests from many connections: every page call answered, nothing written', async () => {
    const port = host.address.port;
    const storageBefore = await browser.storage();
    const filesBefore = dataFolderFiles(prefix);
    const headers = pageHeaders(secret);
    const launch = JSON.stringify({ path: 'C:\\windows\\system32\\notepad.exe', reuse: false, newWindow: true });
    const lines = (head: Record<string, string>) => Object.entries(head).map(([name, value]) => `${name}: ${value}\r\n`).join('');
    const post = (target: string, head: Record<string, string>, body: string) =>
      `POST http://tessarin.localhost${target} HTTP/1.1\r\n${lines(head)}Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
    const without = (name: string) => Object.fromEntries(Object.entries(headers).filter(([key]) => key !== name));
    // Each kind: the bytes to send at once and the status that the host must answer before it
    // closes the connection (a wrong method is answered and the connection kept, as for the page).
    const kinds: [string, string, number][] = [
      ['bare LF head', `POST http://tessarin.localhost/ipc/dismiss HTTP/1.1\n${lines(headers).replaceAll('\r\n', '\n')}Content-Length: 2\n\n{}`, 400],
      ['folded header', post('/ipc/dismiss', { ...headers, 'X-Folded': 'a\r\n b' }, '{}'), 400],
      ['Content-Length with Transfer-Encoding', post('/ipc/dismiss', { ...headers, 'Transfer-Encoding': 'chunked' }, '{}'), 400],
      ['chunked body', `POST http://tessarin.localhost/ipc/dismiss HTTP/1.1\r\n${lines(headers)}Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n`, 411],
      ['body over the limit', `POST http://tessarin.localhost/ipc/launch HTTP/1.1\r\n${lines(headers)}Content-Length: ${1024 * 1024 + 1}\r\n\r\n`, 413],
      ['head over the limit', post('/ipc/dismiss', { ...headers, 'X-Big': 'x'.repeat(16 * 1024) }, '{}'), 431],
      ['unknown version', `GET http://tessarin.localhost/index.html HTTP/3.0\r\n${lines(headers)}\r\n`, 505],
      ['control byte', post('/ipc/dismiss', { ...headers, 'X-Bad': 'a\u0001b' }, '{}'), 400],
      ['no secret', post('/ipc/launch', without('Cookie'), launch), 403],
      ['wrong secret', post('/ipc/launch', { ...headers, Cookie: `tessarin_token=${'0'.repeat(secret.length)}` }, launch), 403],
      ['page host at the proxy port', post('/ipc/dismiss', { ...headers, Host: `tessarin.localhost:${port}` }, '{}'), 403],
      ['page host at another port', post('/ipc/dismiss', { ...headers, Host: 'tessarin.localhost:8080' }, '{}'), 403],
      ['foreign origin', post('/ipc/launch', { ...headers, Origin: 'http://evil.example' }, launch), 403],
      ['start by POST', post(new URL(host.address.url).pathname + new URL(host.address.url).search, { ...headers }, '{}'), 405],
      ['no secret, a 1 MiB body held back at its last byte', `POST http://tessarin.localhost/ipc/launch HTTP/1.1\r\n${lines(without('Cookie'))}Content-Length: ${1024 * 1024}\r\n\r\n${'x'.repeat(1024 * 1024 - 1)}`, 403],
    ];
    const deadline = performance.now() + 20_000;
    const faults: string[] = [];
    let refused = 0;

    const flooder = async (index: number) => {
      while (performance.now() < deadline) {
        const [what, bytes, status] = kinds[index % kinds.length];
        const peer = await Peer.open(port);
        peer.write(bytes);
        const keeps = status === 405;
        const closed = keeps ? await waitFor(what, () => peer.status, 5_000).catch(() => undefined) : await peer.closed(5_000);
        if (closed === undefined) faults.push(`${what}: ${keeps ? 'no answer' : 'still open'} after 5 s`);
        else if (peer.status !== undefined && peer.status !== status) faults.push(`${what}: ${peer.status}, wanted ${status}`);
        else if (peer.status === undefined && status !== 403) faults.push(`${what}: closed without an answer`);
        else refused++;
        peer.destroy();
        index++;
      }
    };
    const trickler = async () => {
      while (performance.now() < deadline) {
        const peer = await Peer.open(port);
        const drip = setInterval(() => peer.write('G'), 300);
        const closed = await peer.closed(HEAD_TIME_LIMIT + LATE);
        clearInterval(drip);
        if (closed === undefined) faults.push('trickled head: still open past the limit');
        peer.destroy();
      }
    };
    const pageStatuses: number[] = [];
    const page = async () => {
      while (performance.now() < deadline) {
        pageStatuses.push(await pageCall('windows_language'));
        await sleep(100);
      }
    };
    const client = await CommandClient.open(port, secret);
    const clientOutcomes: boolean[] = [];
    const caller = async () => {
      while (performance.now() < deadline) {
        clientOutcomes.push((await client.call('windows_language')).ok);
        await sleep(50);
      }
    };

    await Promise.all([
      ...Array.from({ length: 32 }, (_, index) => flooder(index)),
      ...Array.from({ length: 8 }, () => trickler()),
      page(),
      caller(),
    ]);

    expect(faults.slice(0, 20)).toEqual([]);
    expect(refused).toBeGreaterThan(kinds.length * 4);
    expect(pageStatuses.length).toBeGreaterThan(20);
    expect(pageStatuses.filter((status) => status !== 200)).toEqual([]);
    expect(clientOutcomes.filter((ok) => !ok)).toEqual([]);
    expect(host.running).toBe(true);
    expect(await client.call('windows_language')).toEqual({ ok: true, value: 'en-US' });
    client.close();
    expect(await browser.storage()).toEqual(storageBefore);
    expect(dataFolderFiles(prefix)).toEqual(filesBefore);
  });
});
