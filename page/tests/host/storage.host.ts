// The browser that Tessarin.exe starts itself: its profile is the portable "Data" folder, the
// page's origin stays the same from one start to the next, and "Exit" ends the browser
// gracefully, so a storage write made just before it is there at the next start, and waits for
// every process of the browser, as its storage service writes after the main process has gone.
import { spawn, type ChildProcess } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, expect, test } from 'vitest';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const WIN_BUILD = join(process.env.TESSARIN_BUILD_ROOT ?? join(ROOT, 'build'), 'win');
const WINE64 = process.env.TESSARIN_WINE64 ?? 'wine64';
const CHROMIUM = process.env.TESSARIN_CHROMIUM ?? '/usr/bin/chromium';
const DEBUG_PORT = 9300 + (process.pid % 500);

const folder = mkdtempSync(join(tmpdir(), 'tessarin-portable-'));
const exe = join(folder, 'Tessarin.exe');
copyFileSync(join(WIN_BUILD, 'src', 'app', 'Tessarin.exe'), exe);
writeFileSync(join(folder, 'Tessarin.portable'), '');
const windows = (path: string) => `Z:${path.replaceAll('/', '\\')}`;
const sleep = (ms: number) => new Promise((resume) => setTimeout(resume, ms));
const running: ChildProcess[] = [];

function startHost(wrapper: string[] = []): { exit: Promise<number | null> } {
  const browser = [...wrapper, CHROMIUM, ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
  const env = { ...process.env };
  delete env.TESSARIN_WEBVIEW_URL_FILE;
  env.TESSARIN_BROWSER = [...browser, `--remote-debugging-port=${DEBUG_PORT}`].join(' ');
  const host = spawn(WINE64, [exe], { env, stdio: 'ignore' });
  running.push(host);
  return { exit: new Promise((done) => host.on('exit', (code) => done(code))) };
}

/** The page in the host's own browser, through its debugging port. */
async function hostPage(): Promise<{ browser: Browser; page: Page }> {
  const end = Date.now() + 40_000;
  for (;;) {
    try {
      const browser = await chromium.connectOverCDP(`http://127.0.0.1:${DEBUG_PORT}`);
      for (const context of browser.contexts())
        for (const page of context.pages())
          if (page.url().startsWith('http://tessarin.localhost/')) return { browser, page };
      await browser.close();
    } catch {
      // The browser is still starting.
    }
    if (Date.now() > end) throw new Error('the host did not start its browser');
    await sleep(250);
  }
}

async function exitFromTray() {
  const driver = spawn(WINE64, [join(WIN_BUILD, 'fixtures', 'tray_driver.exe'), 'Z:\\dev\\null', 'choose', '0', '1'], {
    stdio: 'ignore',
  });
  expect(await new Promise((done) => driver.on('exit', done))).toBe(0);
}

afterAll(() => {
  for (const child of running) if (child.exitCode === null) child.kill();
  rmSync(folder, { recursive: true, force: true });
});

test('a storage write just before "Exit" is there at the next start', async () => {
  const first = startHost();
  const before = await hostPage();
  await before.page.waitForLoadState('load');
  expect(before.page.url()).toBe('http://tessarin.localhost/index.html');
  const written = `kept ${Date.now()}`;
  await before.page.evaluate((value) => localStorage.setItem('tessarin.test', value), written);
  await before.browser.close();
  await exitFromTray();
  expect(await Promise.race([first.exit, sleep(30_000).then(() => 'still running')])).toBe(0);
  expect(existsSync(join(folder, 'Data', 'tessarin-browser.pid'))).toBe(false);

  const second = startHost();
  const after = await hostPage();
  await after.page.waitForLoadState('load');
  expect(await after.page.evaluate(() => localStorage.getItem('tessarin.test'))).toBe(written);
  await after.browser.close();
  await exitFromTray();
  expect(await Promise.race([second.exit, sleep(30_000).then(() => 'still running')])).toBe(0);
});

test('"Exit" waits for the processes that the browser leaves behind', async () => {
  // A child of the browser that outlives it by a while, then leaves a mark.
  const mark = join(folder, 'child-ended');
  const host = startHost(['/bin/sh', '-c', `"(sleep 3; : >'${mark}') & exec \\"$0\\" \\"$@\\""`]);
  const { browser } = await hostPage();
  await browser.close();
  await exitFromTray();
  expect(await Promise.race([host.exit, sleep(30_000).then(() => 'still running')])).toBe(0);
  expect(existsSync(mark)).toBe(true);
});
