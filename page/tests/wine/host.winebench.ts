// Figures of Tessarin.exe under Wine, each printed with a baseline measured in the same run:
// process start to tray icon and to `ready`, hot key to "shown", `open_windows` and
// `running_programs` on a crowded desktop, icons per second, and the memory at rest against a
// bare Win32 window program. Run by scripts/bench inside scripts/wine-harness.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { afterAll, beforeAll, test } from 'vitest';
import { CommandClient, EventReader } from './client';
import { PageBrowser, TessarinHost } from './host';
import { Prefix, desktop, exitOf, fixture, sleep, waitFor, windowsPath } from './wine';

const STARTS = 5;
const TOGGLES = 10;
const SCANS = 20;
const CROWD_PROCESSES = 10;
const WINDOWS_PER_PROCESS = 20;
const ICON_FILES = 200;
const LAYOUT = JSON.stringify([
  {
    name: 'Home',
    groups: [
      {
        name: 'Apps',
        slots: Array.from({ length: 20 }, (_, n) => ({ name: `App ${n}`, path: `C:\\Apps\\app${n}.exe` })),
      },
    ],
  },
]);

let prefix: Prefix;

beforeAll(async () => {
  prefix = await Prefix.fresh();
});

afterAll(async () => {
  await prefix?.dispose();
});

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function report(what: string, value: number, unit: string, baselineName: string, baseline: number): void {
  const ratio = value / baseline;
  console.log(
    `${what.padEnd(44)} ${value.toFixed(1).padStart(9)} ${unit.padEnd(9)} ${baselineName.padEnd(34)} ${baseline
      .toFixed(1)
      .padStart(9)} ${unit.padEnd(9)} ratio ${ratio.toFixed(2)}`,
  );
}

async function timed<T>(work: () => Promise<T>): Promise<[number, T]> {
  const start = performance.now();
  const value = await work();
  return [performance.now() - start, value];
}

/** Time from the spawn of the bare window program until another process sees its window. */
async function bareWindowStart(): Promise<number> {
  const start = performance.now();
  const child = prefix.start(fixture('bare_window'), []);
  await waitFor('the bare window', async () =>
    (await desktop(prefix)).find((window) => window.class === 'TessarinBareWindow' && window.visible),
  );
  const elapsed = performance.now() - start;
  child.kill();
  await exitOf(child, 10_000);
  return elapsed;
}

/** Time from the start of Chromium with a new profile until it shows a blank page. */
async function chromiumStart(profile: string): Promise<number> {
  const start = performance.now();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run'],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto('about:blank');
  const elapsed = performance.now() - start;
  await context.close();
  return elapsed;
}

/** The Linux process of a Windows program that Wine started, and its memory in KiB. */
function memoryOf(linuxPid: number): { rss: number; pss: number } {
  const status = readFileSync(`/proc/${linuxPid}/status`, 'utf8');
  const rollup = readFileSync(`/proc/${linuxPid}/smaps_rollup`, 'utf8');
  const field = (text: string, name: string) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN);
  return { rss: field(status, 'VmRSS'), pss: field(rollup, 'Pss') };
}

function linuxPidOf(program: string): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8');
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (environ.includes(`WINEPREFIX=${prefix.path}\0`) && cmdline.split('\0')[0].endsWith(program)) {
        return Number(entry);
      }
    } catch {
      // A process that ended meanwhile.
    }
  }
  throw new Error(`no Linux process for ${program}`);
}

test('start, hot key, scans, icons and memory', async () => {
  console.log(`\nTessarin.exe under ${process.env.TESSARIN_WINE64 ?? 'wine64'}; medians of ${STARTS} starts`);

  // Starts: the bare window and the host, alternately, so both see the same machine.
  const bare: number[] = [];
  const blank: number[] = [];
  const tray: number[] = [];
  const ready: number[] = [];
  for (let round = 0; round < STARTS; round++) {
    bare.push(await bareWindowStart());
    blank.push(await chromiumStart(join(prefix.dir, `blank-${round}`)));
    const host = await TessarinHost.start(prefix);
    tray.push(performance.now() - host.startedAt);
    const browser = await PageBrowser.open(host, join(prefix.dir, `profile-${round}`), {
      'tessarin.layout.v1': LAYOUT,
    });
    await host.waitVisible(true, 60_000);
    ready.push(performance.now() - host.startedAt);
    await host.quit();
    await browser.close();
  }
  report('process start to tray icon', median(tray), 'ms', 'bare window start to visible', median(bare));
  report('process start to ready (page in Chromium)', median(ready), 'ms', 'bare window start to visible', median(bare));
  report('process start to ready (page in Chromium)', median(ready), 'ms', 'Chromium start to a blank page', median(blank));

  // One host at rest for the rest.
  const host = await TessarinHost.start(prefix);
  const browser = await PageBrowser.open(host, join(prefix.dir, 'profile-rest'), { 'tessarin.layout.v1': LAYOUT });
  await host.waitVisible(true, 60_000);
  const secret = await browser.secret();
  const client = await CommandClient.open(host.address.port, secret);
  const events = await EventReader.open(host.address.port, secret);

  // Hot key to "shown", against the start of the program that sends the keys.
  const keys = ['d:11:1d', 'd:12:38', 'd:20:39', 'u:20:39', 'u:12:38', 'u:11:1d'];
  const senderOnly: number[] = [];
  const shown: number[] = [];
  for (let round = 0; round < TOGGLES; round++) {
    senderOnly.push((await timed(() => prefix.run(fixture('key_sender'), ['w:0'])))[0]);
    await prefix.run(fixture('key_sender'), keys);
    await host.waitVisible(false);
    const before = events.count('shown');
    const start = performance.now();
    await prefix.run(fixture('key_sender'), keys);
    await waitFor('"shown"', () => (events.count('shown') > before ? true : undefined));
    shown.push(events.events.at(-1)!.at - start);
  }
  report('hot key to "shown"', median(shown), 'ms', 'start and end of the key sender', median(senderOnly));

  // Scans on an empty and on a crowded desktop, against the protocol's floor.
  const floor: number[] = [];
  for (let n = 0; n < SCANS; n++) floor.push((await timed(() => client.value('windows_language')))[0]);
  const targets = [windowsPath(fixture('window_fixture')), ...Array.from({ length: 49 }, (_, n) => `C:\\Apps\\app${n}.exe`)];
  const scan = async (command: string, args: unknown) => {
    const times: number[] = [];
    for (let n = 0; n < SCANS; n++) times.push((await timed(() => client.value(command, args)))[0]);
    return median(times);
  };
  const emptyWindows = await scan('open_windows', { paths: targets });
  const emptyPrograms = await scan('running_programs', {});
  const crowd = Array.from({ length: CROWD_PROCESSES }, (_, p) => {
    const args = [`--ready=${windowsPath(join(prefix.dir, `crowd-${p}.txt`))}`];
    for (let w = 0; w < WINDOWS_PER_PROCESS; w++) args.push('--window', `--title=Crowd ${p}.${w}`);
    return prefix.start(fixture('window_fixture'), args);
  });
  await waitFor('the crowd of windows', async () => {
    const count = (await desktop(prefix)).filter((window) => window.title.startsWith('Crowd ') && window.visible).length;
    return count >= CROWD_PROCESSES * WINDOWS_PER_PROCESS ? true : undefined;
  }, 60_000);
  const crowdedWindows = await scan('open_windows', { paths: targets });
  const crowdedPrograms = await scan('running_programs', {});
  const seen = (await client.value<Record<string, unknown[]>>('open_windows', { paths: targets }))[targets[0]];
  console.log(`crowded desktop: ${CROWD_PROCESSES} processes, ${seen?.length ?? 0} of their windows seen by open_windows`);
  report('open_windows, 50 targets, crowded', crowdedWindows, 'ms', 'windows_language round trip', median(floor));
  report('open_windows, 50 targets, crowded', crowdedWindows, 'ms', 'open_windows, empty desktop', emptyWindows);
  report('running_programs, crowded', crowdedPrograms, 'ms', 'windows_language round trip', median(floor));
  report('running_programs, crowded', crowdedPrograms, 'ms', 'running_programs, empty desktop', emptyPrograms);
  for (const child of crowd) child.kill();

  // Icons per second, one connection and eight at once, against trivial calls on the same.
  const system32 = join(prefix.path, 'drive_c', 'windows', 'system32');
  const files = readdirSync(system32)
    .filter((name) => /\.(exe|dll)$/i.test(name))
    .slice(0, ICON_FILES)
    .map((name) => `C:\\windows\\system32\\${name}`);
  const rate = async (connections: number, command: string, argsOf: (n: number) => unknown) => {
    const clients = await Promise.all(Array.from({ length: connections }, () => CommandClient.open(host.address.port, secret)));
    let next = 0;
    const [elapsed] = await timed(() =>
      Promise.all(
        clients.map(async (each) => {
          while (next < files.length) await each.value(command, argsOf(next++));
        }),
      ),
    );
    for (const each of clients) each.close();
    return (files.length / elapsed) * 1000;
  };
  const icons = await client.value<(string | null)[]>('icon', { path: files[0] });
  console.log(`icons of ${files.length} system files; the first answers ${icons === null ? 'null' : 'a PNG'}`);
  for (const connections of [1, 8]) {
    const iconRate = await rate(connections, 'icon', (n) => ({ path: files[n] }));
    const floorRate = await rate(connections, 'windows_language', () => ({}));
    report(`icons per second, ${connections} connection(s)`, iconRate, '/s', 'windows_language calls per second', floorRate);
  }

  // Memory at rest against the bare window program, both under this Wine.
  const bareChild = prefix.start(fixture('bare_window'), []);
  await waitFor('the bare window', async () => (await desktop(prefix)).find((window) => window.class === 'TessarinBareWindow'));
  await sleep(3000);
  const hostMemory = memoryOf(linuxPidOf('Tessarin.exe'));
  const bareMemory = memoryOf(linuxPidOf('bare_window.exe'));
  report('memory at rest, resident', hostMemory.rss / 1024, 'MiB', 'bare window, resident', bareMemory.rss / 1024);
  report('memory at rest, proportional (PSS)', hostMemory.pss / 1024, 'MiB', 'bare window, proportional (PSS)', bareMemory.pss / 1024);
  bareChild.kill();

  events.close();
  client.close();
  await host.quit();
  await browser.close();
});
