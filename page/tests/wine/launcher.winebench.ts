// The whole launcher as a user runs it: Tessarin.exe under Wine with the browser it starts
// itself, 60 shortcuts. Memory at rest (the host and every browser process) against the same
// Chromium started bare with the host's flags on a blank page, the host alone (hidden, as it waits
// for its hot key, and shown) against a bare Win32 window program; the memory after hot-key
// show/hide cycles and after hundreds of calls of every command; process start to `ready`
// answered against Chromium's start to its first request of a trivial loopback page, with the
// road between them. Run by scripts/bench inside scripts/wine-harness.
import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { CommandClient, EventReader } from './client';
import { PageBrowser, TessarinHost, hostBrowserPid } from './host';
import {
  ListenWatch,
  epochNow,
  linuxPidOf,
  loggedRequests,
  median,
  memoryOf,
  mib,
  report,
  treeMemory,
  type LoggedRequest,
  type Memory,
} from './measure';
import { Prefix, desktop, exitOf, fixture, sleep, waitFor, windowsPath } from './wine';

const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';
const ROUNDS = 9;
const SETTLE_MS = 5000;
const CYCLES_FIRST = 20;
const CYCLES = 100;
const CALLS_PER_COMMAND = 300;
const SHORTCUTS = 60;
const GROUP_SIZE = 20;
const LAYOUT = JSON.stringify([
  {
    name: 'Home',
    groups: Array.from({ length: SHORTCUTS / GROUP_SIZE }, (_, g) => ({
      name: `Group ${g}`,
      slots: Array.from({ length: GROUP_SIZE }, (_, n) => ({
        name: `App ${g}.${n}`,
        path: `C:\\Apps\\app${g * GROUP_SIZE + n}.exe`,
      })),
    })),
  },
]);
const HOT_KEY = ['d:11:1d', 'd:12:38', 'd:20:39', 'u:20:39', 'u:12:38', 'u:11:1d'];

let prefix: Prefix;
let profile: string;
let proxy: Server;
let pageRequests: number[] = [];
const flags: string[] = [];

beforeAll(async () => {
  prefix = await Prefix.fresh();
  profile = prefix.userPath('AppData/Local/com.calvidore.tessarin');
  // Stands in for the host in the baseline browser's proxy setting: answers the page's origin
  // with a trivial page and everything else with 404, noting when the page was asked for.
  proxy = createServer((request, response) => {
    if (request.headers.host === 'tessarin.localhost') {
      pageRequests.push(epochNow());
      response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>t</title>');
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => proxy.listen(0, '127.0.0.1', resolve));
});

afterAll(async () => {
  await new Promise((resolve) => proxy?.close(resolve));
  await prefix?.dispose();
});

/** The command that stands for the host's browser: notes its start, then runs Chromium. */
function browserCommand(extra: string[]): { command: string; spawnedFile: string } {
  const spawnedFile = join(prefix.dir, 'browser-spawned');
  const wrapper = join(prefix.dir, 'browser.sh');
  writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N >"${spawnedFile}"\nexec ${CHROMIUM} "$@"\n`);
  chmodSync(wrapper, 0o755);
  const root = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  return { command: [wrapper, ...root, ...extra].join(' '), spawnedFile };
}

async function startHost(extra: string[] = []): Promise<{ host: TessarinHost; spawnedAt: number; spawnedFile: string }> {
  const { command, spawnedFile } = browserCommand(extra);
  rmSync(spawnedFile, { force: true });
  const spawnedAt = epochNow();
  const host = await TessarinHost.start(prefix, { browser: { command, profile } });
  return { host, spawnedAt, spawnedFile };
}

/** The flags the host gave its browser, without those naming this run's profile, port and page. */
function hostFlags(): string[] {
  const pid = hostBrowserPid(profile);
  if (pid === undefined) throw new Error('the host started no browser');
  return readFileSync(`/proc/${pid}/cmdline`, 'utf8')
    .split('\0')
    .slice(1)
    .filter(
      (arg) =>
        arg !== '' &&
        !/^--(user-data-dir|app|proxy-server|log-net-log|remote-debugging-port)=/.test(arg),
    );
}

function hostBrowserMemory(): Memory & { processes: number } {
  const pid = hostBrowserPid(profile);
  if (pid === undefined) throw new Error('the host\'s browser is not running');
  return treeMemory(pid);
}

function sum(host: Memory, browser: Memory): Memory {
  return { rss: host.rss + browser.rss, pss: host.pss + browser.pss, uss: host.uss + browser.uss };
}

function hostMemory(): Memory {
  return memoryOf(linuxPidOf(prefix.path, 'Tessarin.exe'));
}

/** Chromium on its own, with the host's flags and this run's profile, proxy and page. */
function bareBrowser(flags: string[], page: string, extra: string[] = []): ChildProcess {
  const profileDir = join(prefix.dir, 'bare-profile');
  const port = (proxy.address() as AddressInfo).port;
  return spawn(
    CHROMIUM,
    [...flags, ...extra, `--user-data-dir=${profileDir}`, `--proxy-server=http://127.0.0.1:${port}`, `--app=${page}`],
    { stdio: 'ignore' },
  );
}

async function endBrowser(child: ChildProcess): Promise<void> {
  child.kill('SIGTERM');
  if ((await exitOf(child, 20_000)) === null) child.kill('SIGKILL');
}

async function bareWindowMemory(): Promise<Memory> {
  const child = prefix.start(fixture('bare_window'), []);
  await waitFor('the bare window', async () =>
    (await desktop(prefix)).find((window) => window.class === 'TessarinBareWindow' && window.visible),
  );
  await sleep(SETTLE_MS);
  const memory = memoryOf(linuxPidOf(prefix.path, 'bare_window.exe'));
  child.kill();
  await exitOf(child, 10_000);
  return memory;
}

function line(what: string, memory: Memory, processes?: number): string {
  const count = processes === undefined ? '' : ` in ${processes} processes`;
  const [pss, rss, uss] = [memory.pss, memory.rss, memory.uss].map((kib) => mib(kib).toFixed(1));
  return `${what}: PSS ${pss} MiB, RSS ${rss} MiB, USS ${uss} MiB${count}`;
}

/** Sends the hot key and waits for the window to be shown, then for it to be hidden again. */
async function showAndHide(host: TessarinHost, events: EventReader): Promise<void> {
  const before = events.count('shown');
  await prefix.run(fixture('key_sender'), HOT_KEY);
  await waitFor('"shown"', () => (events.count('shown') > before ? true : undefined));
  await sleep(300);
  await prefix.run(fixture('key_sender'), HOT_KEY);
  await host.waitVisible(false);
}

/** What each command is called with: real arguments that change nothing lasting. */
function commandCalls(): [string, unknown][] {
  const notepad = 'C:\\windows\\system32\\notepad.exe';
  return [
    ['ready', { hotkey: 'Ctrl+Alt+Space', imported: [0, 0], firstRun: false }],
    ['dismiss', {}],
    ['launch', { path: 'C:\\tessarin-missing\\none.exe', reuse: false, selected: null, newWindow: false }],
    ['recording', { enabled: false }],
    ['update_tray', { show: 'Open Tessarin', quit: 'Exit', tooltip: 'Tessarin' }],
    ['reset_layout', { saved: null }],
    ['apply_settings', { hotkey: 'Ctrl+Alt+Space', startup: null }],
    ['startup_enabled', {}],
    ['windows_language', {}],
    ['icon', { path: notepad }],
    ['defaults', {}],
    ['open_windows', { paths: [notepad, 'C:\\Apps\\app1.exe'] }],
    ['running_programs', {}],
  ];
}

// A first start writes the layout into the browser's profile, which every later start finds, and
// notes the flags the host gives its browser.
beforeAll(async () => {
  console.log(`\nTessarin.exe and its browser under ${process.env.TESSARIN_WINE64 ?? 'wine64'}; ${SHORTCUTS} shortcuts`);
  const { host } = await startHost(['--remote-debugging-port=0']);
  const attached = await PageBrowser.attach(profile);
  await host.waitVisible(true, 60_000);
  flags.push(...hostFlags());
  await attached.page.evaluate((layout) => localStorage.setItem('tessarin.layout.v1', layout), LAYOUT);
  await attached.close();
  // The browser writes the page's storage as the host ends it.
  await host.quit();
  console.log(`host's browser flags: ${flags.join(' ')}`);
});

// Memory at rest, in alternating rounds: the launcher, the bare window, the bare browser.
test('the whole launcher at rest', async () => {
  const launcher: Memory[] = [];
  const launcherShown: Memory[] = [];
  const hostAlone: Memory[] = [];
  const hostHidden: Memory[] = [];
  const browserOnly: Memory[] = [];
  const processes: number[] = [];
  const bareWindow: Memory[] = [];
  const bare: Memory[] = [];
  const bareProcesses: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const { host } = await startHost();
    await host.waitVisible(true, 60_000);
    await sleep(SETTLE_MS);
    const shownHost = hostMemory();
    hostAlone.push(shownHost);
    launcherShown.push(sum(shownHost, hostBrowserMemory()));
    // The launcher at rest waits hidden for its hot key, as after each showing.
    await prefix.run(fixture('key_sender'), HOT_KEY);
    await host.waitVisible(false);
    await sleep(SETTLE_MS);
    const own = hostMemory();
    const browser = hostBrowserMemory();
    hostHidden.push(own);
    browserOnly.push(browser);
    processes.push(browser.processes);
    launcher.push(sum(own, browser));
    await host.quit();

    bareWindow.push(await bareWindowMemory());

    const child = bareBrowser(flags, 'about:blank');
    await sleep(SETTLE_MS + 2000);
    const blank = treeMemory(child.pid!);
    bare.push(blank);
    bareProcesses.push(blank.processes);
    await endBrowser(child);
  }
  const pick = (list: Memory[], key: keyof Memory) => mib(median(list.map((each) => each[key])));
  console.log(
    `medians of ${ROUNDS} rounds, hidden: host ${pick(hostHidden, 'pss').toFixed(1)} MiB PSS, its browser ` +
      `${pick(browserOnly, 'pss').toFixed(1)} MiB PSS in ${median(processes)} processes; ` +
      `bare browser in ${median(bareProcesses)} processes`,
  );
  report('whole launcher at rest, PSS', pick(launcher, 'pss'), 'MiB', 'bare Chromium, host\'s flags, PSS', pick(bare, 'pss'));
  report('whole launcher at rest, RSS', pick(launcher, 'rss'), 'MiB', 'bare Chromium, host\'s flags, RSS', pick(bare, 'rss'));
  report('host alone at rest (hidden), PSS', pick(hostHidden, 'pss'), 'MiB', 'bare Win32 window program, PSS', pick(bareWindow, 'pss'));
  report('host alone at rest (hidden), RSS', pick(hostHidden, 'rss'), 'MiB', 'bare Win32 window program, RSS', pick(bareWindow, 'rss'));
  report('host alone at rest (hidden), USS', pick(hostHidden, 'uss'), 'MiB', 'bare Win32 window program, USS', pick(bareWindow, 'uss'));
  report('whole launcher shown, PSS', pick(launcherShown, 'pss'), 'MiB', 'bare Chromium, host\'s flags, PSS', pick(bare, 'pss'));
  report('host alone shown, PSS', pick(hostAlone, 'pss'), 'MiB', 'bare Win32 window program, PSS', pick(bareWindow, 'pss'));
});

// Start-up, in alternating rounds, both browsers writing a network log.
test('start-up to `ready`', async () => {
  const ready: number[] = [];
  const firstRequest: number[] = [];
  const roads: Map<string, number>[] = [];
  const background: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const netLog = join(prefix.dir, `host-${round}.netlog.json`);
    const watch = new ListenWatch();
    const { host, spawnedAt, spawnedFile } = await startHost([`--log-net-log=${netLog}`]);
    await host.waitVisible(true, 60_000);
    await host.quit();
    watch.stop();
    const requests = loggedRequests(netLog);
    const road = new Map<string, number>();
    const listening = watch.since(host.address.port);
    if (listening !== undefined) road.set('server seen listening (polled)', listening - spawnedAt);
    if (existsSync(spawnedFile)) road.set('browser spawned', Number(readFileSync(spawnedFile, 'utf8')) / 1e6 - spawnedAt);
    const own = requests.filter((request) => new URL(request.url).hostname === 'tessarin.localhost');
    background.push(requests.length - own.length);
    if (requests[0]) road.set('browser\'s first request (any)', requests[0].start - spawnedAt);
    const seenCalls = new Set<string>();
    for (const request of own) {
      const path = new URL(request.url).pathname;
      const name = path.startsWith('/ipc/') ? decodeURIComponent(path.slice(5)) : path;
      if (seenCalls.has(name) || request.end === undefined) continue;
      seenCalls.add(name);
      road.set(`${name} asked`, request.start - spawnedAt);
      road.set(`${name} answered`, request.end - spawnedAt);
    }
    const readyCall = own.find((request: LoggedRequest) => request.url.endsWith('/ipc/ready'));
    if (!readyCall?.end) throw new Error('the page called no `ready` that was answered');
    ready.push(readyCall.end - spawnedAt);
    roads.push(road);

    pageRequests = [];
    const bareLog = join(prefix.dir, `bare-${round}.netlog.json`);
    const started = epochNow();
    const child = bareBrowser(flags, 'http://tessarin.localhost/', [`--log-net-log=${bareLog}`]);
    await waitFor('the trivial page\'s request', () => (pageRequests.length > 0 ? true : undefined), 60_000);
    firstRequest.push(pageRequests[0] - started);
    await endBrowser(child);
  }
  report('process start to `ready` answered', median(ready), 'ms', 'Chromium start to its page request', median(firstRequest));
  console.log(`start-up road, ms from process start (medians of ${ROUNDS}):`);
  const names = [...new Set(roads.flatMap((road) => [...road.keys()]))];
  const at = (name: string) => median(roads.map((road) => road.get(name)).filter((value) => value !== undefined) as number[]);
  for (const name of names.sort((a, b) => at(a) - at(b))) console.log(`  ${at(name).toFixed(0).padStart(6)}  ${name}`);
  console.log(`  the host's browser made ${median(background)} requests of its own (median) through the host's proxy`);
});

// Memory over time: show and hide by the hot key, then every command hundreds of times.
test('the whole launcher over time', async () => {
  const { host } = await startHost(['--remote-debugging-port=0']);
  await host.waitVisible(true, 60_000);
  const attached = await PageBrowser.attach(profile);
  const secret = await attached.secret();
  const stored = JSON.stringify(await attached.layout());
  await attached.close();
  if (stored !== LAYOUT) throw new Error(`the page's stored layout is not the benchmark's: ${stored.slice(0, 200)}`);
  const events = await EventReader.open(host.address.port, secret);
  await prefix.run(fixture('key_sender'), HOT_KEY);
  await host.waitVisible(false);
  await sleep(SETTLE_MS);
  const rest = { host: hostMemory(), browser: hostBrowserMemory() };
  // The unique set size shows growth best: the browser's shared pages are counted in part for
  // every other Chromium of the machine, which come and go.
  const step = (what: string) => {
    const now = { host: hostMemory(), browser: hostBrowserMemory() };
    const figure = (key: keyof Memory, a: Memory, b: Memory) => {
      const delta = mib(a[key] - b[key]);
      return `${key.toUpperCase()} ${mib(a[key]).toFixed(1)} (${delta >= 0 ? '+' : ''}${delta.toFixed(1)})`;
    };
    console.log(
      `${what.padEnd(44)} host ${figure('uss', now.host, rest.host)}, ${figure('pss', now.host, rest.host)}; ` +
        `browser ${figure('uss', now.browser, rest.browser)}, ${figure('pss', now.browser, rest.browser)} MiB ` +
        `in ${now.browser.processes} processes`,
    );
  };
  console.log(line('at rest, hidden: host', rest.host) + '; ' + line('browser', rest.browser, rest.browser.processes));
  for (let cycle = 1; cycle <= CYCLES; cycle++) {
    await showAndHide(host, events);
    if (cycle === 1 || cycle === CYCLES_FIRST || cycle % 40 === 0 || cycle === CYCLES) {
      await sleep(SETTLE_MS);
      step(`after ${cycle} hot-key show/hide cycles`);
    }
  }
  // Twice, so that a step taken once (a library loaded, the heap grown to what the calls need)
  // tells from growth with every call.
  // The second time the host's unique set size after each command's calls shows which grows.
  // The client connects only now: a connection that has not yet carried the secret is closed
  // when it waits for its first request longer than the server allows.
  const client = await CommandClient.open(host.address.port, secret);
  for (let pass = 1; pass <= 2; pass++) {
    const grown: string[] = [];
    for (const [command, args] of commandCalls()) {
      const before = hostMemory().uss;
      for (let n = 0; n < CALLS_PER_COMMAND; n++) await client.call(command, args, 60_000);
      if (command === 'ready') await client.call('dismiss');
      const change = hostMemory().uss - before;
      grown.push(`${command} ${change >= 0 ? '+' : ''}${change}`);
    }
    await host.waitVisible(false);
    await sleep(SETTLE_MS);
    step(`after ${pass * CALLS_PER_COMMAND} calls of each of ${commandCalls().length} commands`);
    if (pass === 2) console.log(`  host USS change in KiB over ${CALLS_PER_COMMAND} calls of each: ${grown.join(', ')}`);
  }
  for (let cycle = 0; cycle < CYCLES_FIRST; cycle++) await showAndHide(host, events);
  await sleep(SETTLE_MS);
  step(`then ${CYCLES_FIRST} more show/hide cycles`);
  events.close();
  client.close();
  await host.quit();
});
