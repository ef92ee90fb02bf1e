// The first run end to end: the host's suggestions from a planted profile become the first page,
// the welcome opens, saving it applies the hot key, and the layout survives a restart of the
// program and of the browser on the same profile folder.
import { join } from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { installProgram, makeFolder, plantRecent, plantUsage, pressKeys } from './desktop';
import { PageBrowser, TessarinHost } from './host';
import { Prefix, sleep } from './wine';

const FIXTURE = 'C:\\Tools\\Fixture.exe';
const FOLDER = 'C:\\Projects\\Alpha';

let prefix: Prefix | undefined;
const browsers: PageBrowser[] = [];
const hosts: TessarinHost[] = [];

afterEach(async () => {
  for (const host of hosts.splice(0)) if (host.running) await host.quit();
  for (const browser of browsers.splice(0)) await browser.close().catch(() => {});
  await prefix?.dispose();
  prefix = undefined;
});

interface StoredSlot {
  name: string;
  path: string;
}
type StoredLayout = { name: string; groups: { name: string; slots: (StoredSlot | null)[] }[] }[];

function pathsOf(layout: StoredLayout, group: number): string[] {
  return layout[0].groups[group].slots.filter((slot) => slot !== null).map((slot) => slot!.path);
}

test('suggestions, welcome and hot key on a first run; the layout survives restarts', async () => {
  prefix = await Prefix.fresh();
  installProgram(prefix, 'window_fixture', FIXTURE);
  installProgram(prefix, 'window_fixture', 'C:\\Tools\\setup.exe');
  // Wine brings no calculator; a program in its place lets the tools step find all three.
  installProgram(prefix, 'bare_window', 'C:\\windows\\system32\\calc.exe');
  await plantUsage(prefix, FIXTURE, 5);
  await plantUsage(prefix, 'C:\\Tools\\setup.exe', 9);
  makeFolder(prefix, FOLDER);
  await plantRecent(prefix, 'Alpha', FOLDER);
  const profile = join(prefix.dir, 'profile');

  const host = await TessarinHost.start(prefix);
  hosts.push(host);
  const browser = await PageBrowser.open(host, profile);
  browsers.push(browser);
  const { page } = browser;

  await expect.poll(() => page.locator('dialog[open] #settings-title').textContent()).toBe(
    'How do you want to open Tessarin?',
  );
  await host.waitVisible(true);
  const layout = (await browser.layout()) as StoredLayout;
  expect(pathsOf(layout, 0).map((path) => path.toLowerCase())).toEqual([
    'c:\\windows\\system32\\winebrowser.exe',
    'c:\\windows\\explorer.exe',
    'c:\\windows\\system32\\notepad.exe',
    'c:\\windows\\system32\\calc.exe',
    FIXTURE.toLowerCase(),
  ]);
  expect(pathsOf(layout, 1)).toEqual([FOLDER]);
  await expect.poll(() => browser.callsOf('ready').length).toBe(1);
  expect(browser.callsOf('ready')[0]).toMatchObject({
    args: { hotkey: 'Ctrl+Alt+Space', imported: [5, 1], firstRun: true },
    answer: 'true',
  });
  expect(await page.locator('main.simple .tile').count()).toBe(6);

  // The welcome's hot key field records the combination; saving applies it in the host.
  await page.keyboard.press('Control+Alt+KeyK');
  await page.locator('dialog[open] button.primary').click();
  await expect.poll(() => page.locator('dialog[open]').count()).toBe(0);
  expect(await page.evaluate(() => localStorage.getItem('tessarin.hotkey'))).toBe('Ctrl+Alt+K');
  expect(browser.callsOf('apply_settings').map((call) => [call.args, call.answer])).toEqual([
    [{ hotkey: 'Ctrl+Alt+K', startup: null }, 'null'],
  ]);
  await pressKeys(prefix, 'Ctrl+Alt+K');
  await host.waitVisible(false);
  await pressKeys(prefix, 'Ctrl+Alt+Space');
  await sleep(1000);
  expect(await host.mainWindowVisible()).toBe(false);
  await pressKeys(prefix, 'Ctrl+Alt+K');
  await host.waitVisible(true);

  expect(await host.quit()).toBe(0);
  await browser.close();
  browsers.length = 0;

  // The same profile folder on the next start: the stored layout, no welcome, the saved hot key.
  const again = await TessarinHost.start(prefix);
  hosts.push(again);
  const reopened = await PageBrowser.open(again, profile);
  browsers.push(reopened);
  await again.waitVisible(true);
  await expect.poll(() => reopened.page.locator('main.simple .tile').count()).toBe(6);
  expect(await reopened.layout()).toEqual(layout);
  expect(await reopened.page.locator('dialog[open]').count()).toBe(0);
  await pressKeys(prefix, 'Ctrl+Alt+K');
  await again.waitVisible(false);
  await pressKeys(prefix, 'Ctrl+Alt+K');
  await again.waitVisible(true);
  expect(await again.quit()).toBe(0);
  expect(reopened.errors).toEqual([]);
});
