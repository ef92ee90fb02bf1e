// The browser that the host starts itself: it draws the page over the whole screen, and when it
// goes while the launcher is shown (Alt+F4 on its window, or ended by a signal) the launcher
// hides and the next showing, by the hot key or the tray, starts it again on the stored page.
import { copyFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { driveC, makeFolder, pressKeys } from './desktop';
import { PageBrowser, TessarinHost, hostBrowserPid } from './host';
import { EXE, Prefix, desktop, runUnix, sleep, waitFor } from './wine';

let prefix: Prefix;
let data: string;
let host: TessarinHost;
let browser: PageBrowser | undefined;
let layout: unknown;
let captions: string[];

const browserCommand = `/usr/bin/chromium ${process.getuid?.() === 0 ? '--no-sandbox ' : ''}--remote-debugging-port=0`;

/** The page of the browser the host runs now, once that browser has opened its DevTools port. */
async function attach(): Promise<PageBrowser> {
  await browser?.close().catch(() => {});
  browser = await PageBrowser.attach(data);
  return browser;
}

/** Waits for the host's browser to be gone, then forgets its DevTools port. */
async function browserGone(pid: number): Promise<void> {
  await waitFor('the browser to end', () => (hostBrowserPid(data) === pid ? undefined : true), 30_000);
  await browser?.close().catch(() => {});
  browser = undefined;
  rmSync(join(data, 'DevToolsActivePort'), { force: true });
}

async function expectStoredPage(): Promise<void> {
  const page = await attach();
  await expect.poll(() => page.layout(), { timeout: 60_000 }).toEqual(layout);
  await expect.poll(() => page.page.locator('main .caption').allTextContents(), { timeout: 30_000 }).toEqual(captions);
  expect(await page.page.locator('dialog[open]').count()).toBe(0);
}

beforeAll(async () => {
  prefix = await Prefix.fresh();
  makeFolder(prefix, 'C:\\Portable');
  copyFileSync(EXE, driveC(prefix, 'C:\\Portable\\Tessarin.exe'));
  writeFileSync(driveC(prefix, 'C:\\Portable\\Tessarin.portable'), '');
  data = driveC(prefix, 'C:\\Portable\\Data');
  host = await TessarinHost.start(prefix, {
    exe: 'C:\\Portable\\Tessarin.exe',
    browser: { command: browserCommand, profile: data },
  });
  const page = await attach();
  await page.page.locator('dialog[open]').waitFor({ timeout: 60_000 });
  await page.page.getByRole('button', { name: 'Later' }).click();
  layout = await waitFor('the stored layout', () => page.layout().then((value) => value ?? undefined));
  captions = await page.page.locator('main .caption').allTextContents();
  expect(captions.length).toBeGreaterThan(0);
  await host.waitVisible(true);
});

afterAll(async () => {
  await browser?.close().catch(() => {});
  // "Exit" waits for the window helpers still at work; the prefix's end fails on any left.
  const code = host?.running ? await host.quit() : host?.child.exitCode;
  await prefix?.dispose();
  expect(code).toBe(0);
});

test('the page fills the whole screen, with no warning bar of the browser above it', async () => {
  const page = await attach();
  await expect
    .poll(() => page.page.evaluate(() => [innerWidth, innerHeight, screen.width, screen.height]))
    .toEqual([1920, 1080, 1920, 1080]);
});

/** The process whose window has the keyboard focus of the X display. */
async function focusedProcess(): Promise<number | undefined> {
  const focused = await runUnix('xdotool', ['getwindowfocus', 'getwindowpid']);
  return focused.code === 0 ? Number(focused.output.trim()) : undefined;
}

/** Waits for the host's open dialog, then answers it with keys on the X display, as a user. */
async function answerOpenDialog(keys: string[][]): Promise<void> {
  await waitFor(
    'the open dialog',
    async () => ((await desktop(prefix)).some((window) => window.class === '#32770' && window.visible) ? true : undefined),
    30_000,
  );
  await waitFor('the open dialog to take the keys', async () => {
    const focused = await runUnix('xdotool', ['getwindowfocus', 'getwindowname']);
    return focused.output.trim() === 'Open' ? true : undefined;
  });
  for (const args of keys) {
    const done = await runUnix('xdotool', args);
    expect(done.code, done.output).toBe(0);
  }
}

test('after the open dialog, cancelled or chosen, the page is in front with the keys', async () => {
  const { page } = await attach();
  const editor = page.locator('dialog[open]');
  const openEditor = async () => {
    await page.locator('main .caption').first().hover();
    await page.getByRole('button', { name: `Edit shortcut ${captions[0]}` }).click();
    await editor.waitFor();
  };

  await openEditor();
  await page.getByRole('button', { name: 'App or file' }).click();
  await answerOpenDialog([['key', 'Escape']]);
  // The browser's window has the keyboard focus of the X display again, so Escape reaches it.
  await expect.poll(focusedProcess).toBe(hostBrowserPid(data));
  await runUnix('xdotool', ['key', 'Escape']);
  await expect.poll(() => editor.count()).toBe(0);

  await openEditor();
  await page.getByRole('button', { name: 'App or file' }).click();
  await answerOpenDialog([
    ['type', '--delay', '20', 'C:\\windows\\notepad.exe'],
    ['key', 'Return'],
  ]);
  await expect.poll(() => editor.getByRole('textbox', { name: 'Path' }).inputValue()).toBe('C:\\windows\\notepad.exe');
  await expect.poll(focusedProcess).toBe(hostBrowserPid(data));
  await runUnix('xdotool', ['key', 'Escape']);
  await expect.poll(() => editor.count()).toBe(0);
});

// Prints each change of one pixel of the X screen as "MILLISECONDS RRGGBB", for SECONDS.
const PIXEL_WATCH = `
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
px, py, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
start = time.monotonic()
last = None
while time.monotonic() - start < seconds:
    image = x.XGetImage(display, root, px, py, 1, 1, 0xFFFFFFFF, 2)
    pixel = x.XGetPixel(image, 0, 0) & 0xFFFFFF
    if pixel != last:
        print("%d %06X" % ((time.monotonic() - start) * 1000, pixel), flush=True)
        last = pixel
`;

/** Shows the launcher from a hidden one and watches the screen for SECONDS meanwhile. */
async function expectDarkUntilPainted(show: () => Promise<void>, seconds: number): Promise<void> {
  const watch = runUnix('python3', ['-c', PIXEL_WATCH, '100', '500', String(seconds)]);
  await sleep(300);
  await show();
  await host.waitVisible(true);
  const seen = (await watch).output.trim().split('\n').map((line) => line.split(' ')[1]);
  const light = seen.filter((colour) => [0, 2, 4].every((at) => parseInt(colour.slice(at, at + 2), 16) >= 0xc0));
  expect(light).toEqual([]);
  // From the empty screen through the window's colour straight to the page's own, with none of
  // the browser's between.
  expect(['000000', '101729']).not.toContain(seen.at(-1));
  expect(seen).toEqual(['000000', '101729', seen.at(-1)]);
}

test('a showing keeps the screen dark until the page has painted', async () => {
  await host.tray('click');
  await host.waitVisible(false);
  await sleep(1500);
  await expectDarkUntilPainted(() => host.tray('click'), 6);
});

test('Alt+F4 on the page hides the launcher; the hot key shows the stored page again', async () => {
  const pid = hostBrowserPid(data)!;
  expect(pid).toBeDefined();
  const pressed = await runUnix('xdotool', ['key', 'alt+F4']);
  expect(pressed.code, pressed.output).toBe(0);
  await browserGone(pid);
  await host.waitVisible(false);
  expect(host.running).toBe(true);

  await expectDarkUntilPainted(() => pressKeys(prefix, 'Ctrl+Alt+Space'), 12);
  await waitFor('a new browser', () => {
    const now = hostBrowserPid(data);
    return now !== undefined && now !== pid ? now : undefined;
  });
  await expectStoredPage();
});

test('a browser ended by a signal is started again by the tray, on the stored page', async () => {
  const pid = hostBrowserPid(data)!;
  process.kill(pid, 'SIGKILL');
  await browserGone(pid);
  await host.waitVisible(false);

  // The new browser's window stays out of sight until its page has painted.
  await expectDarkUntilPainted(() => host.tray('click'), 12);
  await expectStoredPage();
  expect(existsSync(join(data, 'tessarin-browser.pid'))).toBe(true);
});
