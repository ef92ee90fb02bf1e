// A click on a shortcut end to end: the program starts and its window appears while the launcher
// hides; the next showing badges the tile; the window picker lists the program's windows and
// picking one brings it to the front; Shift+click starts a second instance.
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { PageBrowser, TessarinHost, endScenario } from './host';
import { Prefix, desktop, waitFor, type DesktopWindow } from './wine';

const NOTEPAD = 'C:\\windows\\system32\\notepad.exe';
const LAYOUT = [
  {
    name: 'Home',
    groups: [
      { name: 'Apps', slots: [{ name: 'Notepad', path: NOTEPAD }, null, null] },
      { name: 'Folders', slots: [null, null, null] },
    ],
  },
];

let prefix: Prefix;
let host: TessarinHost;
let browser: PageBrowser;

async function notepadWindows(): Promise<DesktopWindow[]> {
  return (await desktop(prefix)).filter(
    (window) => window.program.toLowerCase() === 'notepad.exe' && window.visible && window.title.includes('Notepad'),
  );
}

beforeAll(async () => {
  prefix = await Prefix.fresh();
  host = await TessarinHost.start(prefix);
  browser = await PageBrowser.open(host, join(prefix.dir, 'profile'), {
    'tessarin.layout.v1': JSON.stringify(LAYOUT),
    'tessarin.simpleMode': '1',
    'tessarin.hotkey': 'Ctrl+Alt+Space',
  });
  await host.waitVisible(true);
});

afterAll(async () => {
  expect(await endScenario(host, browser, prefix)).toBe(0);
});

test('a click starts the program; badge, picker, switching and a new instance follow', async () => {
  const { page } = browser;
  const tile = page.locator(`main.simple .tile[title="${NOTEPAD.replaceAll('\\', '\\\\')}"]`);
  await tile.waitFor();
  expect(await tile.locator('.running').count()).toBe(0);

  await tile.click();
  await host.waitVisible(false);
  const [first] = await waitFor('the notepad window', async () => {
    const windows = await notepadWindows();
    return windows.length === 1 ? windows : undefined;
  });

  // The next showing refreshes the running-window indicators.
  await host.tray('click');
  await host.waitVisible(true);
  await expect.poll(() => tile.locator('.running').count()).toBe(1);

  // The picker lists the window; picking it brings it to the front and hides the launcher.
  await tile.click({ button: 'right' });
  const choices = page.locator('dialog.picker[open] .window-choice');
  await expect.poll(() => choices.count()).toBe(1);
  expect(await choices.first().textContent()).toContain('Notepad');
  await choices.first().click();
  await host.waitVisible(false);
  await waitFor('notepad in front', async () =>
    (await desktop(prefix)).find((window) => window.hwnd === first.hwnd && window.foreground) ? true : undefined,
  );

  // A plain click switches to the running window instead of starting another.
  await host.tray('click');
  await host.waitVisible(true);
  await tile.click();
  await host.waitVisible(false);
  expect(await notepadWindows()).toHaveLength(1);

  // Shift+click starts a new instance even though one runs.
  await host.tray('click');
  await host.waitVisible(true);
  await tile.click({ modifiers: ['Shift'] });
  await host.waitVisible(false);
  const both = await waitFor('a second notepad', async () => {
    const windows = await notepadWindows();
    return windows.length === 2 ? windows : undefined;
  });
  expect(new Set(both.map((window) => window.pid)).size).toBe(2);
  await host.tray('click');
  await host.waitVisible(true);
  await expect.poll(() => tile.locator('.running').textContent()).toBe('2');
  expect(browser.errors).toEqual([]);
});
