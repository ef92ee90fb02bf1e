// Figures of Tessarin.exe under Wine with the page in a browser of the test's own, each printed
// with a baseline measured in the same run: process start to tray icon, hot key to "shown",
// `open_windows` and `running_programs` on a crowded desktop, icons per second. The launcher's
// memory and its start to `ready` with the browser it starts itself are launcher.winebench.ts's.
// Run by scripts/bench inside scripts/wine-harness.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { CommandClient, EventReader } from './client';
import { PageBrowser, TessarinHost } from './host';
import { median, report } from './measure';
import { Prefix, desktop, exitOf, fixture, waitFor, windowsPath } from './wine';

const STARTS = 9;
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

test('start, hot key, scans and icons', async () => {
  console.log(`\nTessarin.exe under ${process.env.TESSARIN_WINE64 ?? 'wine64'}; medians of ${STARTS} starts`);

  // Starts: the bare window and the host, alternately, so both see the same machine.
  const bare: number[] = [];
  const tray: number[] = [];
  for (let round = 0; round < STARTS; round++) {
    bare.push(await bareWindowStart());
    const host = await TessarinHost.start(prefix);
    tray.push(performance.now() - host.startedAt);
    await host.quit();
  }
  report('process start to tray icon', median(tray), 'ms', 'bare window start to visible', median(bare));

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

  events.close();
  client.close();
  await host.quit();
  await browser.close();
});
