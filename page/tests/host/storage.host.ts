// The browser that Tessarin.exe starts itself: its profile is the portable "Data" folder, the
// page's origin stays the same from one start to the next, and "Exit" ends the browser
// gracefully, so a storage write made just before it is there at the next start, also when the
// storage service is held up as the browser ends, and waits for every process of the browser.
import { spawn, type ChildProcess } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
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

/** The fields of /proc/PID/stat after the command name; none once the process has gone. */
function statOf(pid: number): string[] | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return undefined;
  }
}

/**
 * Holds the browser's storage service still for a while from the moment its main process ends,
 * as a busy machine can: whatever the service had not written by then is written late or not
 * at all. Answers once the service has been let go.
 */
function holdStorageServiceAtEnd(): () => Promise<void> {
  const main = Number(readFileSync(join(folder, 'Data', 'tessarin-browser.pid'), 'utf8').trim());
  const service = readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry) && statOf(Number(entry))?.[2] === String(main))
    .map(Number)
    .find((pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--utility-sub-type=storage.mojom.StorageService'));
  expect(service, 'the browser has a storage service process').toBeDefined();
  const held = (async () => {
    while ((statOf(main)?.[0] ?? 'Z') !== 'Z') await sleep(1);
    try {
      process.kill(service!, 'SIGSTOP');
      await sleep(500);
      process.kill(service!, 'SIGCONT');
    } catch {
      // It had ended already.
    }
  })();
  return () => held;
}

afterAll(() => {
  for (const child of running) if (child.exitCode === null) child.kill();
  rmSync(folder, { recursive: true, force: true });
});

test('a storage write just before "Exit" is there at the next start', { timeout: 180_000 }, async () => {
  // Each start reads what the one before wrote and writes anew; the last two exits hold the
  // storage service up.
  let expected: string | null = null;
  for (const held of [false, false, true, true]) {
    const host = startHost();
    const { browser, page } = await hostPage();
    await page.waitForLoadState('load');
    expect(page.url()).toBe('http://tessarin.localhost/index.html');
    if (expected !== null) expect(await page.evaluate(() => localStorage.getItem('tessarin.test'))).toBe(expected);
    expected = `kept ${Date.now()}`;
    await page.evaluate((value) => localStorage.setItem('tessarin.test', value), expected);
    await browser.close();
    const letGo = held ? holdStorageServiceAtEnd() : undefined;
    await exitFromTray();
    expect(await Promise.race([host.exit, sleep(30_000).then(() => 'still running')])).toBe(0);
    expect(existsSync(join(folder, 'Data', 'tessarin-browser.pid'))).toBe(false);
    await letGo?.();
  }
  const last = startHost();
  const { browser, page } = await hostPage();
  await page.waitForLoadState('load');
  expect(await page.evaluate(() => localStorage.getItem('tessarin.test'))).toBe(expected);
  await browser.close();
  await exitFromTray();
  expect(await Promise.race([last.exit, sleep(30_000).then(() => 'still running')])).toBe(0);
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
