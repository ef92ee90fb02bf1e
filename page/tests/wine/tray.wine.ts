// The hot key and the tray end to end: the accelerator and the tray's left click toggle the
// window, the menu's "show" shows it and tells the page, "quit" ends the process, and the menu
// texts follow the page's language.
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import type { EventReader } from './client';
import { pressKeys } from './desktop';
import { PageBrowser, TessarinHost, endScenario, eventsOf } from './host';
import { Prefix, sleep, waitFor } from './wine';

const LAYOUT = [{ name: 'Home', groups: [{ name: 'Apps', slots: [null, null, null] }] }];

let prefix: Prefix;
let host: TessarinHost;
let browser: PageBrowser;
let events: EventReader;

async function shownAfter(count: number): Promise<void> {
  await waitFor(`"shown" number ${count + 1}`, () => (events.count('shown') > count ? true : undefined));
}

beforeAll(async () => {
  prefix = await Prefix.fresh();
  host = await TessarinHost.start(prefix);
  browser = await PageBrowser.open(host, join(prefix.dir, 'profile'), {
    'tessarin.layout.v1': JSON.stringify(LAYOUT),
  });
  await host.waitVisible(true);
  events = await eventsOf(host, browser);
});

afterAll(async () => {
  events?.close();
  expect(await endScenario(host, browser, prefix)).toBe(0);
});

test('the hot key toggles the window and each showing sends "shown"', async () => {
  const before = events.count('shown');
  await pressKeys(prefix, 'Ctrl+Alt+Space');
  await host.waitVisible(false);
  await sleep(300);
  expect(events.count('shown')).toBe(before);
  await pressKeys(prefix, 'Ctrl+Alt+Space');
  await host.waitVisible(true);
  await shownAfter(before);
});

test('the left click toggles; the menu shows, also when shown already', async () => {
  await host.tray('click');
  await host.waitVisible(false);
  let before = events.count('shown');
  await host.tray('click');
  await host.waitVisible(true);
  await shownAfter(before);

  before = events.count('shown');
  await host.tray('choose', 0);
  await shownAfter(before);
  expect(await host.mainWindowVisible()).toBe(true);

  await host.tray('click');
  await host.waitVisible(false);
  await host.tray('choose', 0);
  await host.waitVisible(true);
});

// Wine keeps menus inside their process, so another process cannot read the item texts; the
// host's answer to the page's `update_tray` and the relabelled menu still working stand in.
test('the menu texts follow a language change in the page', async () => {
  const { page } = browser;
  const before = browser.callsOf('update_tray').length;
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.locator('dialog[open] select').selectOption('de');
  await expect.poll(() => browser.callsOf('update_tray').length).toBeGreaterThan(before);
  const call = browser.callsOf('update_tray').at(-1)!;
  expect(call.args).toEqual({ show: 'Tessarin öffnen', quit: 'Beenden', tooltip: 'Tessarin • Ctrl + Alt + Space' });
  expect([call.status, call.answer]).toEqual([200, 'null']);
  await page.keyboard.press('Escape');
  await host.tray('click');
  await host.waitVisible(false);
  await host.tray('choose', 0);
  await host.waitVisible(true);
});

test('"quit" ends the process with exit code 0', async () => {
  expect(await host.quit()).toBe(0);
  expect(host.running).toBe(false);
});
