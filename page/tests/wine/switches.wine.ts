// The two switches and portable mode end to end, each from a fresh prefix: "--background" keeps
// the window hidden (but not on a first run), "--simulate-first-run" backs up the stored layout
// and records the outcome, and portable mode keeps the browser's profile in "Data".
import { copyFileSync, existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { driveC, makeFolder, pressKeys } from './desktop';
import { PageBrowser, TessarinHost, holdViewHelpers, hostBrowserPid } from './host';
import { EXE, Prefix, sleep, waitFor } from './wine';

const LAYOUT = JSON.stringify([
  { name: 'Kept', groups: [{ name: 'Mine', slots: [{ name: 'Tools', path: 'C:\\Tools' }, null] }] },
]);

let prefix: Prefix | undefined;
const hosts: TessarinHost[] = [];
const browsers: PageBrowser[] = [];

afterEach(async () => {
  for (const host of hosts.splice(0)) if (host.running) await host.quit();
  for (const browser of browsers.splice(0)) await browser.close().catch(() => {});
  await prefix?.dispose();
  prefix = undefined;
});

async function started(args: string[], storage: Record<string, string>): Promise<[TessarinHost, PageBrowser]> {
  const host = await TessarinHost.start(prefix!, { args });
  hosts.push(host);
  const browser = await PageBrowser.open(host, join(prefix!.dir, 'profile'), storage);
  browsers.push(browser);
  return [host, browser];
}

test('"--background" with a stored layout stays in the tray until the hot key shows it', async () => {
  prefix = await Prefix.fresh();
  const [host, browser] = await started(['--background'], { 'tessarin.layout.v1': LAYOUT });
  await expect.poll(() => browser.page.locator('main .caption').allTextContents()).toContain('Tools');
  await sleep(3000);
  expect(await host.mainWindowVisible()).toBe(false);
  // `ready` registered the hot key although it showed nothing.
  await pressKeys(prefix, 'Ctrl+Alt+Space');
  await host.waitVisible(true);
  expect(await host.quit()).toBe(0);
});

test('"--background" on a first run shows the window with the welcome', async () => {
  prefix = await Prefix.fresh();
  const [host, browser] = await started(['--background'], {});
  await browser.page.locator('dialog[open]').waitFor({ timeout: 60_000 });
  await host.waitVisible(true);
  expect(await host.quit()).toBe(0);
});

test('"--simulate-first-run" backs up the stored layout and writes the first-run result', async () => {
  prefix = await Prefix.fresh();
  const dataFolder = prefix.userPath('AppData/Roaming/com.calvidore.tessarin');
  const [host, browser] = await started(['--simulate-first-run'], { 'tessarin.layout.v1': LAYOUT });
  await browser.page.locator('dialog[open]').waitFor({ timeout: 60_000 });
  const result = join(dataFolder, 'first-run-result.json');
  await waitFor('first-run-result.json', () => (existsSync(result) ? true : undefined));
  expect(readFileSync(join(dataFolder, `layout-backup-${host.pid}.json`), 'utf8')).toBe(LAYOUT);

  const layout = (await browser.layout()) as { groups: { slots: unknown[] }[] }[];
  expect(JSON.stringify(layout)).not.toBe(LAYOUT);
  const filled = (group: number) => layout[0].groups[group].slots.filter((slot) => slot !== null).length;
  expect(readFileSync(result, 'utf8')).toBe(`{"hotkey":true,"imported":[${filled(0)},${filled(1)}]}`);
  expect(readdirSync(dataFolder).sort()).toEqual(['first-run-result.json', `layout-backup-${host.pid}.json`]);
  expect(await host.quit()).toBe(0);
});

test('portable mode keeps the browser profile in "Data" next to the executable', async () => {
  prefix = await Prefix.fresh();
  makeFolder(prefix, 'C:\\Portable');
  copyFileSync(EXE, driveC(prefix, 'C:\\Portable\\Tessarin.exe'));
  writeFileSync(driveC(prefix, 'C:\\Portable\\Tessarin.portable'), '');
  const data = driveC(prefix, 'C:\\Portable\\Data');
  const browserCommand = `/usr/bin/chromium ${process.getuid?.() === 0 ? '--no-sandbox ' : ''}--remote-debugging-port=0`;
  const start = async () => {
    // The port file of an earlier browser names a port nobody listens on any more.
    rmSync(join(data, 'DevToolsActivePort'), { force: true });
    const host = await TessarinHost.start(prefix!, {
      exe: 'C:\\Portable\\Tessarin.exe',
      browser: { command: browserCommand, profile: data },
    });
    hosts.push(host);
    const browser = await PageBrowser.attach(data);
    browsers.push(browser);
    return [host, browser] as const;
  };

  const [host, browser] = await start();
  await browser.page.locator('dialog[open]').waitFor({ timeout: 60_000 });
  await browser.page.getByRole('button', { name: 'Later' }).click();
  const layout = await browser.layout();
  expect(layout).not.toBeNull();
  expect(existsSync(join(data, 'Local State'))).toBe(true);
  expect(existsSync(prefix.userPath('AppData/Local/com.calvidore.tessarin'))).toBe(false);
  expect(existsSync(prefix.userPath('AppData/Roaming/com.calvidore.tessarin'))).toBe(false);
  const browserPid = hostBrowserPid(data);
  expect(browserPid).toBeDefined();

  // Quitting ends the host's browser gracefully; its storage is on disk for the next start.
  await browser.close();
  expect(await host.quit()).toBe(0);
  expect(existsSync(`/proc/${browserPid}`) && !readFileSync(`/proc/${browserPid}/stat`, 'utf8').includes(') Z')).toBe(false);

  const [again, reopened] = await start();
  await expect.poll(() => reopened.layout()).toEqual(layout);
  expect(await reopened.page.locator('dialog[open]').count()).toBe(0);
  await again.waitVisible(true);
  await reopened.close();
  // The tray menu takes the focus from the shown launcher, which asks a window helper to keep
  // the browser's window behind; held up longer than the browser takes to end, it is still
  // waited for.
  const helpers = holdViewHelpers(data, 12_000);
  expect(await again.quit(40_000)).toBe(0);
  const { held, running } = await helpers.release();
  expect(held).toBeGreaterThan(0);
  expect(running, 'window helpers still running when the host had ended').toBe(0);
});
