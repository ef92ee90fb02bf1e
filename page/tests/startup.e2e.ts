import { describe, expect, test } from 'vitest';
import {
  closeLauncher,
  failsWith,
  startLauncher,
  useBrowser,
  waitForCall,
  type HostOptions,
  type Launched,
} from './harness';
import { storedItem, storedLayout } from './fixtures';

const browser = useBrowser();

const STORED_LAYOUT = [
  {
    name: 'Home',
    defaultName: 'home',
    groups: [
      {
        name: 'Apps',
        slots: [
          { name: 'Browser', defaultName: 'browser', path: 'C:\\Apps\\browser.exe' },
          null,
          { name: 'Editor', path: 'C:\\Apps\\editor.exe', reuse: false },
        ],
        defaultName: 'apps',
      },
      { name: 'Work', slots: [{ path: 'D:\\Work', name: 'Work' }, null, null] },
    ],
  },
];

const SUGGESTIONS = [
  [0, '@browser', 'C:\\Program Files\\Browser\\browser.exe'],
  [0, '@notepad', 'C:\\Windows\\System32\\notepad.exe'],
  [0, 'Mail', 'C:\\Apps\\mail.exe'],
  [1, 'Projects', 'D:\\Projects'],
];

async function start(options: HostOptions): Promise<Launched> {
  return startLauncher(browser(), options);
}

describe('start-up', () => {
  test('a stored layout is localised, shown and reported without a first run', async () => {
    const launched = await start({
      storage: {
        'tessarin.layout.v1': JSON.stringify(STORED_LAYOUT),
        'tessarin.language': 'de',
        'tessarin.simpleMode': '0',
        'tessarin.hotkey': 'Ctrl+Shift+K',
      },
    });
    const { page, host } = launched;
    expect(host.callsOf('windows_language')).toEqual([]);
    expect(host.callsOf('reset_layout')).toEqual([{ saved: JSON.stringify(STORED_LAYOUT) }]);
    expect(host.callsOf('defaults')).toEqual([]);
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Shift+K', imported: null, firstRun: false },
    ]);
    expect(host.callsOf('icon').map((args) => args.path)).toEqual([
      'C:\\Apps\\browser.exe',
      'C:\\Apps\\editor.exe',
      'D:\\Work',
    ]);
    expect(await page.getAttribute('html', 'lang')).toBe('de');
    // Grouped view: the page tab and the group names follow German where a key names them.
    await expect.poll(() => page.locator('header nav button.chosen').textContent()).toBe('Startseite');
    expect(await page.locator('section .title').allTextContents()).toEqual(['Apps', 'Work']);
    expect(await page.locator('section .slot .caption').allTextContents()).toEqual([
      'Browser',
      'Editor',
      'Work',
    ]);
    // Localised names are not written until the next change.
    expect(await storedItem(launched.page, 'tessarin.layout.v1')).toBe(JSON.stringify(STORED_LAYOUT));
    expect(host.callsOf('update_tray')).toEqual([
      { show: 'Tessarin öffnen', quit: 'Beenden', tooltip: 'Tessarin • Ctrl + Shift + K' },
    ]);
    await closeLauncher(launched);
  });

  test('a first run builds, stores and reports the suggested layout', async () => {
    const launched = await start({
      storage: { 'tessarin.simpleMode': '0' },
      handlers: { windows_language: () => 'de-DE', defaults: () => SUGGESTIONS },
    });
    const { page, host } = launched;
    expect(host.callsOf('reset_layout')).toEqual([{ saved: null }]);
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Alt+Space', imported: [3, 1], firstRun: true },
    ]);
    const stored = await storedLayout(launched.page);
    expect(stored[0].name).toBe('Startseite');
    expect(stored[0].groups[0].slots.slice(0, 4)).toEqual([
      { name: 'Browser', defaultName: 'browser', path: SUGGESTIONS[0][2] },
      { name: 'Editor', defaultName: 'notepad', path: SUGGESTIONS[1][2] },
      { name: 'Mail', path: SUGGESTIONS[2][2] },
      null,
    ]);
    expect(stored[0].groups[1].slots[0]).toEqual({ name: 'Projects', path: 'D:\\Projects' });
    // A first run starts in the simple view and leaves the stored view choice alone.
    await expect.poll(() => page.locator('main.simple .tile').count()).toBe(4);
    expect(await storedItem(launched.page, 'tessarin.simpleMode')).toBe('0');
    expect(await page.locator('main.simple .caption').allTextContents()).toEqual([
      'Browser',
      'Editor',
      'Mail',
      'Projects',
    ]);
    await closeLauncher(launched);
  });

  test('reset_layout answering true replaces a stored layout by a first run', async () => {
    const launched = await start({
      storage: {
        'tessarin.layout.v1': JSON.stringify(STORED_LAYOUT),
        'tessarin.simpleMode': '0',
      },
      handlers: { reset_layout: () => true, defaults: () => SUGGESTIONS.slice(3) },
    });
    const { page, host } = launched;
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Alt+Space', imported: [0, 1], firstRun: true },
    ]);
    const stored = await storedLayout(launched.page);
    expect(stored).toHaveLength(1);
    expect(stored[0].groups.map((group: { name: string }) => group.name)).toEqual([
      'Apps',
      'Folders',
    ]);
    await expect.poll(() => page.locator('main.simple .caption').allTextContents()).toEqual([
      'Projects',
    ]);
    await closeLauncher(launched);
  });

  test('a failing defaults call keeps the built-in layout in English and stores nothing', async () => {
    const launched = await start({
      storage: { 'tessarin.language': 'fr' },
      handlers: {
        defaults: failsWith('the suggestion job failed'),
      },
    });
    const { page, host } = launched;
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Alt+Space', imported: null, firstRun: true },
    ]);
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(
      'the suggestion job failed',
    );
    expect(await storedItem(launched.page, 'tessarin.layout.v1')).toBeNull();
    // No shortcut at all: the simple view offers only its add button.
    expect(await page.locator('main.simple .empty-board').count()).toBe(1);
    // The welcome opens on a first run; Later closes it.
    await expect.poll(() => page.locator('dialog[open] .heading h2').textContent()).toBe(
      'Comment voulez-vous ouvrir Tessarin\u00a0?',
    );
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Vue groupée' }).click();
    expect(await page.locator('header nav button.chosen').textContent()).toContain('Home');
    expect(await page.locator('section .title').allTextContents()).toEqual(['Apps', 'Folders']);
    await closeLauncher(launched);
  });

  test('a failing reset_layout skips the rest of the first-run block only', async () => {
    const launched = await start({
      handlers: {
        reset_layout: failsWith('@layoutError: the backup could not be written'),
      },
    });
    const { page, host } = launched;
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(
      'Couldn’t save the layout: the backup could not be written',
    );
    expect(host.callsOf('defaults')).toEqual([]);
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Alt+Space', imported: null, firstRun: true },
    ]);
    // Subscriptions still follow: "shown" is heard.
    host.emit('shown');
    await waitForCall(host, 'open_windows');
    await closeLauncher(launched);
  });

  test.each([
    ['refused with an exception', { failingWrites: ['tessarin.layout.v1'] }, 'quota'],
    ['silently lost', { droppedWrites: ['tessarin.layout.v1'] }, 'Couldn’t save the layout'],
  ])('a first layout whose write is %s is reported and not used', async (_, storage, shown) => {
    const launched = await start({ handlers: { defaults: () => SUGGESTIONS }, ...storage });
    const { page, host } = launched;
    await expect.poll(() => page.locator('[role=alert]').textContent()).toContain(shown);
    expect(host.callsOf('ready')[0]).toEqual({
      hotkey: 'Ctrl+Alt+Space',
      imported: null,
      firstRun: true,
    });
    expect(await page.locator('main.simple .tile').count()).toBe(0);
    await closeLauncher(launched);
  });

  test('committing a language that cannot be stored leaves the layout unwritten', async () => {
    const launched = await start({
      handlers: { defaults: () => SUGGESTIONS },
      failingWrites: ['tessarin.language'],
    });
    const { page } = launched;
    const written = await storedItem(launched.page, 'tessarin.layout.v1');
    // The welcome commits a language the moment it is chosen.
    await page.locator('dialog[open] select').selectOption('de');
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(
      'Die Einstellungen konnten nicht gespeichert werden. Änderungen gelten bis zum Neustart.',
    );
    expect(await storedItem(launched.page, 'tessarin.layout.v1')).toBe(written);
    // In memory the names follow the committed language.
    await page.keyboard.press('Escape');
    expect(await page.locator('main.simple .caption').first().textContent()).toBe('Browser');
    expect(await page.locator('main.simple .caption').nth(1).textContent()).toBe('Editor');
    expect(await page.getAttribute('html', 'lang')).toBe('de');
    await closeLauncher(launched);
  });

  test('a stored layout that is not JSON stops the preparation but not ready', async () => {
    const launched = await start({
      storage: { 'tessarin.layout.v1': '[{"name":', 'tessarin.simpleMode': '0' },
    });
    const { page, host } = launched;
    await expect.poll(() => page.locator('[role=alert]').textContent()).toMatch(/JSON/);
    expect(host.callsOf('reset_layout')).toEqual([]);
    expect(host.callsOf('icon')).toEqual([]);
    expect(host.callsOf('ready')).toEqual([
      { hotkey: 'Ctrl+Alt+Space', imported: null, firstRun: false },
    ]);
    expect(host.eventStreamRequests).toBe(0);
    expect(await storedItem(launched.page, 'tessarin.layout.v1')).toBe('[{"name":');
    // The built-in layout stays, grouped as stored; a "shown" event is not heard.
    expect(await page.locator('section .title').allTextContents()).toEqual(['Apps', 'Folders']);
    await page.locator('.tools .search input').fill('abc');
    host.emit('shown');
    await page.waitForTimeout(300);
    expect(await page.locator('.tools .search input').inputValue()).toBe('abc');
    expect(host.callsOf('open_windows')).toEqual([]);
    await closeLauncher(launched);
  });

  test('a layout of the wrong shape is refused like unreadable text', async () => {
    const launched = await start({ storage: { 'tessarin.layout.v1': '{"pages":[]}' } });
    await expect.poll(() => launched.page.locator('[role=alert]').count()).toBe(1);
    expect(launched.host.callsOf('reset_layout')).toEqual([]);
    expect(launched.host.callsOf('ready')[0].firstRun).toBe(false);
    await closeLauncher(launched);
  });

  test.each([
    { name: 'a stored language wins', storage: 'uk', host: 'de-DE', locale: 'fr-FR', expected: 'uk', asks: false },
    { name: 'else the Windows language', storage: undefined, host: 'de-AT', locale: 'fr-FR', expected: 'de', asks: true },
    { name: 'else, when the host fails, the browser', storage: undefined, host: new Error('x'), locale: 'pt-BR', expected: 'pt', asks: true },
    { name: 'else, when the host answers null, the browser', storage: undefined, host: null, locale: 'zh-Hant-TW', expected: 'zh', asks: true },
    { name: 'an unsupported language gives English', storage: undefined, host: 'sr-Latn-RS', locale: 'fr-FR', expected: 'en', asks: true },
  ])('language: $name', async ({ storage, host, locale, expected, asks }) => {
    const launched = await start({
      storage: {
        'tessarin.layout.v1': JSON.stringify(STORED_LAYOUT),
        ...(storage ? { 'tessarin.language': storage } : {}),
      },
      locale,
      handlers: {
        windows_language: () => {
          if (host instanceof Error) throw '@unavailable';
          return host;
        },
      },
    });
    expect(launched.host.callsOf('windows_language').length).toBe(asks ? 1 : 0);
    expect(await launched.page.getAttribute('html', 'lang')).toBe(expected);
    expect(await storedItem(launched.page, 'tessarin.language')).toBe(storage ?? null);
    await closeLauncher(launched);
  });

  test('a hot key the host did not register is reported once and shown as unavailable', async () => {
    const launched = await start({
      storage: {
        'tessarin.layout.v1': JSON.stringify(STORED_LAYOUT),
        'tessarin.simpleMode': '0',
        'tessarin.hotkey': 'Ctrl+Alt+F13',
      },
      handlers: { ready: () => false },
    });
    const { page, host } = launched;
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(
      'Couldn’t assign the hotkey. It may be in use.',
    );
    expect(host.callsOf('update_tray')).toEqual([
      { show: 'Open Tessarin', quit: 'Exit', tooltip: 'Tessarin' },
    ]);
    expect(await page.locator('footer').textContent()).toContain(
      'Hotkey unavailable · Use the tray icon',
    );
    expect(await page.locator('footer kbd').allTextContents()).toEqual(['Esc']);
    await closeLauncher(launched);
  });

  test('"shown" resets the search and refreshes the running windows', async () => {
    const launched = await start({
      storage: { 'tessarin.layout.v1': JSON.stringify(STORED_LAYOUT), 'tessarin.simpleMode': '0' },
    });
    const { page, host } = launched;
    await page.locator('.tools .search input').fill('edi');
    await expect.poll(() => page.locator('.results button').count()).toBe(1);
    host.emit('shown');
    const refreshes = await waitForCall(host, 'open_windows');
    expect(refreshes).toEqual([{ paths: ['C:\\Apps\\browser.exe', 'C:\\Apps\\editor.exe'] }]);
    await expect.poll(() => page.locator('.tools .search input').inputValue()).toBe('');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      'Search',
    );
    await closeLauncher(launched);
  });
});
