// Files dropped on the launcher window by another program's OLE drag and drop become shortcuts.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { makeFolder } from './desktop';
import { PageBrowser, TessarinHost, endScenario } from './host';
import { Prefix, fixture, windowsPath } from './wine';

const LAYOUT = [{ name: 'Home', groups: [{ name: 'Apps', slots: [null, null, null, null] }] }];
const DROPPED = ['C:\\windows\\system32\\notepad.exe', 'C:\\Projects'];

let prefix: Prefix;
let host: TessarinHost;
let browser: PageBrowser;

beforeAll(async () => {
  prefix = await Prefix.fresh();
  makeFolder(prefix, 'C:\\Projects');
  host = await TessarinHost.start(prefix);
  browser = await PageBrowser.open(host, join(prefix.dir, 'profile'), {
    'tessarin.layout.v1': JSON.stringify(LAYOUT),
    'tessarin.simpleMode': '1',
  });
  await host.waitVisible(true);
});

afterAll(async () => {
  expect(await endScenario(host, browser, prefix)).toBe(0);
});

test('a file and a folder dropped on the window become two shortcuts', async () => {
  await browser.page.locator('main.simple .empty-board').waitFor();
  const out = join(prefix.dir, 'drop.txt');
  const done = await prefix.run(fixture('file_dropper'), [windowsPath(out), '960', '540', ...DROPPED]);
  expect({ code: done.code, output: done.output }).toEqual({ code: 0, output: '' });
  // DRAGDROP_S_DROP, and the target took the files.
  const [result, effect] = readFileSync(out, 'utf8').trim().split(' ').map(Number);
  expect(result).toBe(0x40100);
  expect(effect).not.toBe(0);
  await expect
    .poll(() => browser.page.locator('main.simple .tile').evaluateAll((tiles) => tiles.map((tile) => tile.getAttribute('title'))))
    .toEqual(DROPPED);
  const layout = (await browser.layout()) as { groups: { slots: ({ path: string } | null)[] }[] }[];
  expect(layout[0].groups.flatMap((group) => group.slots).filter((slot) => slot).map((slot) => slot!.path)).toEqual(DROPPED);
});
