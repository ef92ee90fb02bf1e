import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, test } from 'vitest';
import {
  closeLauncher,
  deferred,
  failsWith,
  startLauncher,
  useBrowser,
  waitForCall,
  type HostOptions,
  type Launched,
} from './harness';
import { MINT_ICON, pathOf, startWithLayout, twoPageLayout } from './fixtures';

const SHOTS = fileURLToPath(new URL('../test-results/', import.meta.url));

const browser = useBrowser();
beforeAll(async () => {
  await mkdir(SHOTS, { recursive: true });
});

const RUNNING = {
  [pathOf('Browser')]: [{ id: '10-100', title: 'Start page', minimized: false, background: false }],
  [pathOf('Mail')]: [
    { id: '11-101', title: 'Inbox', minimized: false, background: false },
    { id: '11-102', title: 'Draft', minimized: true, background: false },
    { id: '11-103', title: 'Outbox', minimized: false, background: false },
  ],
  [pathOf('Calculator')]: [{ id: 'background', title: '', minimized: false, background: true }],
};

async function start(options: HostOptions & { grouped?: boolean } = {}): Promise<Launched> {
  return startWithLayout(browser(), twoPageLayout(), options, !options.grouped);
}

/** Sends "shown" and waits for the refresh it causes. */
async function show(launched: Launched): Promise<void> {
  const before = launched.host.callsOf('open_windows').length;
  launched.host.emit('shown');
  await waitForCall(launched.host, 'open_windows', before + 1);
}

describe('simple view', () => {
  test('shows every shortcut of every page in a grid that follows the window', async () => {
    const launched = await start();
    const { page } = launched;
    const captions = await page.locator('main.simple .tile .caption').allTextContents();
    expect(captions).toEqual([
      'Browser', 'Mail', 'Code Editor', 'Terminal', 'Music Player With A Very Long Name That Does Not Fit',
      'Calculator', 'Projects', 'Downloads', 'Notes', 'Photos', 'Spreadsheet', 'Chat',
    ]);
    const main = page.locator('main.simple');
    expect(await main.getAttribute('aria-label')).toBe('Shortcuts');
    expect(await main.getAttribute('style')).toContain('--columns: 5');
    expect(await main.getAttribute('style')).toContain('--rows: 3');
    expect(await page.locator('main.simple .cell').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-g')))).toEqual(
      Array.from({ length: 12 }, (_, i) => String(i)),
    );
    expect(await page.locator('.tile').first().getAttribute('title')).toBe(pathOf('Browser'));
    // Five tiles of a fifth of the width each fill a row; the long name is cut, not wrapped.
    const boxes = await page.locator('main.simple .cell').evaluateAll((cells) =>
      cells.map((cell) => cell.getBoundingClientRect().top),
    );
    expect(new Set(boxes).size).toBe(3);
    const caption = page.locator('.tile .caption').nth(4);
    expect(await caption.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    expect(await caption.evaluate((el) => el.getClientRects().length)).toBe(1);

    await page.setViewportSize({ width: 1080, height: 1920 });
    await expect.poll(() => main.getAttribute('style')).toContain('--columns: 2');
    expect(await main.getAttribute('style')).toContain('--rows: 6');
    await closeLauncher(launched);
  });

  test('each item has an edit and a remove button labelled with its name', async () => {
    const launched = await start();
    const first = launched.page.locator('main.simple .cell').first();
    expect(await first.locator('.edit-shortcut').getAttribute('aria-label')).toBe('Edit shortcut Browser');
    expect(await first.locator('.remove-shortcut').getAttribute('aria-label')).toBe('Remove shortcut Browser');
    expect(await first.locator('.edit-shortcut').getAttribute('title')).toBe('Edit shortcut');
    await closeLauncher(launched);
  });

  test('icons replace the file glyph once the host answers; a null answer keeps it', async () => {
    const launched = await start({
      handlers: { icon: ({ path }) => (String(path).endsWith('.exe') ? MINT_ICON : null) },
    });
    const { page, host } = launched;
    await expect.poll(() => page.locator('main.simple .tile img').count()).toBe(8);
    expect(await page.locator('main.simple .tile .fallback').count()).toBe(4);
    const image = page.locator('.tile img').first();
    expect(await image.getAttribute('alt')).toBe('');
    expect(await image.getAttribute('draggable')).toBe('false');
    // Each path is asked for once for the life of the page, also after a refresh.
    await show(launched);
    const asked = host.callsOf('icon').map((args) => args.path);
    expect(asked).toHaveLength(new Set(asked).size);
    expect(asked).toHaveLength(12);
    await closeLauncher(launched);
  });
});

describe('grouped view', () => {
  test('shows the current page as a board of groups with header, tools and footer', async () => {
    const launched = await start({ grouped: true });
    const { page } = launched;
    expect(await page.locator('header .brand').textContent()).toContain('Tessarin');
    expect(await page.locator('header .brand img').getAttribute('src')).toBe('/ornil.svg');
    expect(await page.locator('header nav button').allTextContents()).toEqual(['Home', 'Work', '']);
    expect(await page.locator('header nav button.chosen').textContent()).toBe('Home');
    expect(await page.locator('header nav button').last().getAttribute('title')).toBe('Add page');
    expect(await page.locator('header .right button').getAttribute('title')).toBe('Hide (Esc)');
    expect(await page.locator('header time').textContent()).toMatch(/^\d{2}:\d{2}\s?(AM|PM)$/);

    const sections = page.locator('.board section');
    expect(await sections.count()).toBe(2);
    expect(await sections.evaluateAll((all) => all.map((s) => s.getAttribute('data-g')))).toEqual(['0', '1']);
    expect(await sections.first().locator('.slot').count()).toBe(9);
    expect(await sections.first().locator('.slot.empty').count()).toBe(3);
    expect(await sections.first().locator('.cell').nth(4).getAttribute('data-i')).toBe('4');
    expect(await sections.first().locator('.slot.empty').first().getAttribute('title')).toBe('Add shortcut');
    expect(await sections.first().locator('.trash').getAttribute('aria-label')).toBe('Delete group Apps');
    expect(await sections.first().locator('.trash').getAttribute('title')).toBe('Delete group');
    expect(await sections.first().locator('.handle').getAttribute('title')).toBe('Drag group');

    const footer = await page.locator('footer').textContent();
    expect(footer).toContain('Drag to move · Right-click to choose a window');
    expect(await page.locator('footer kbd').allTextContents()).toEqual(['Ctrl', 'Alt', 'Space', 'Esc']);
    expect(footer).toContain('Show / hide');

    // A page tab switches the board; the only group of a page cannot be deleted.
    await page.locator('header nav button', { hasText: 'Work' }).click();
    expect(await page.locator('.board section .title').allTextContents()).toEqual(['Tools']);
    const trash = page.locator('.board section .trash');
    expect(await trash.isDisabled()).toBe(true);
    expect(await trash.getAttribute('title')).toBe('Each page needs at least one group');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search');
    await closeLauncher(launched);
  });

  test('the clock follows the interface language', async () => {
    const launched = await start({ grouped: true, storage: { 'tessarin.language': 'de' } });
    expect(await launched.page.locator('header time').textContent()).toMatch(/^\d{2}:\d{2}$/);
    await closeLauncher(launched);
  });

  test('search covers the names of all pages, never the paths', async () => {
    const launched = await start({ grouped: true });
    const { page } = launched;
    const input = page.locator('.tools .search input');
    expect(await input.getAttribute('placeholder')).toBe('Search all pages');
    expect(await input.getAttribute('spellcheck')).toBe('false');

    await input.fill('  CH ');
    const results = page.locator('.results > button');
    await expect.poll(() => results.count()).toBe(1);
    expect(await results.first().textContent()).toContain('Work · Tools');
    expect(await page.locator('.board').count()).toBe(0);
    expect(await page.locator('.tools .add').count()).toBe(0);

    await input.fill('program files');
    await expect.poll(() => page.locator('.no-results').textContent()).toBe('No results');

    // Blanks only: the board stays, with the clear button.
    await input.fill('   ');
    await expect.poll(() => page.locator('.board').count()).toBe(1);
    const clear = page.locator('.tools .search button');
    expect(await clear.getAttribute('aria-label')).toBe('Close');
    await clear.click();
    expect(await input.inputValue()).toBe('');
    expect(await page.locator('.tools .search button').count()).toBe(0);
    await closeLauncher(launched);
  });

  test('a search hit launches like a tile and the search ends', async () => {
    const launched = await start({ grouped: true });
    const { page, host } = launched;
    await page.locator('.tools .search input').fill('mail');
    await page.locator('.results > button').first().click();
    await waitForCall(host, 'launch');
    expect(host.callsOf('launch')[0]).toEqual({ path: pathOf('Mail'), reuse: true, selected: null, newWindow: false });
    await expect.poll(() => page.locator('.tools .search input').inputValue()).toBe('');
    await closeLauncher(launched);
  });

  test('the footer offers to confirm removals again when they are switched off', async () => {
    const launched = await start({ grouped: true, storage: { 'tessarin.skipRemovalConfirmation': '1' } });
    const { page } = launched;
    const restore = page.locator('footer .restore');
    expect(await restore.textContent()).toBe('Confirm removals again');
    await restore.click();
    expect(await page.evaluate(() => localStorage.getItem('tessarin.skipRemovalConfirmation'))).toBeNull();
    expect(await page.locator('footer').textContent()).toContain('Drag to move');
    await closeLauncher(launched);
  });

  test('the hide button asks the host to hide the window', async () => {
    const launched = await start({ grouped: true });
    await launched.page.locator('header .right button').click();
    await waitForCall(launched.host, 'dismiss');
    await closeLauncher(launched);
  });
});

describe('quick tools and the view switch', () => {
  test('the view switch flips the view, stores it and names the other view', async () => {
    const launched = await start();
    const { page } = launched;
    const toggle = page.locator('.quick-tools button').first();
    expect(await toggle.getAttribute('title')).toBe('Grouped view (F2)');
    expect(await toggle.getAttribute('aria-label')).toBe('Grouped view');
    expect(await page.locator('.quick-tools .add').getAttribute('title')).toBe('Add a shortcut, file or folder');
    expect(await page.locator('.quick-tools .add').getAttribute('aria-label')).toBe('Add shortcut');
    expect(await page.locator('.quick-tools button').last().getAttribute('aria-label')).toBe('Settings');

    await toggle.click();
    await expect.poll(() => page.locator('.board').count()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.simpleMode'))).toBe('0');
    expect(await toggle.getAttribute('title')).toBe('Simple view (F2)');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search');

    await toggle.click();
    await expect.poll(() => page.locator('main.simple').count()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.simpleMode'))).toBe('1');
    await closeLauncher(launched);
  });

  test('a failed write of the view choice shows the unsaved toast and the view still changes', async () => {
    const launched = await start({ failingWrites: ['tessarin.simpleMode'] });
    const { page } = launched;
    await page.locator('.quick-tools button').first().click();
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(
      'Settings couldn’t be saved. Changes last until restart.',
    );
    expect(await page.locator('.board').count()).toBe(1);
    await closeLauncher(launched);
  });
});

describe('running badges', () => {
  test('a dot for one window, the number for three, a labelled dot for a background program', async () => {
    const launched = await start({ handlers: { open_windows: () => RUNNING } });
    const { page } = launched;
    await show(launched);
    const badge = (name: string) => page.locator('main.simple .cell', { hasText: name }).locator('.running');
    await expect.poll(() => page.locator('.running').count()).toBe(3);
    expect(await badge('Browser').textContent()).toBe('');
    expect(await badge('Browser').getAttribute('aria-label')).toBe('Open windows: 1');
    expect(await badge('Mail').textContent()).toBe('3');
    expect(await badge('Mail').getAttribute('aria-label')).toBe('Open windows: 3');
    expect(await badge('Calculator').textContent()).toBe('');
    expect(await badge('Calculator').getAttribute('aria-label')).toBe('In background');
    // Only program paths are asked about, each once.
    expect(launched.host.callsOf('open_windows').at(-1)).toEqual({
      paths: ['Browser', 'Mail', 'Code Editor', 'Terminal', 'Music Player With A Very Long Name That Does Not Fit', 'Calculator', 'Spreadsheet', 'Chat'].map(pathOf),
    });
    // The badges survive a view switch.
    await page.locator('.quick-tools button').first().click();
    await expect.poll(() => page.locator('.board .running').count()).toBe(3);
    await closeLauncher(launched);
  });

  test('of two refreshes answered in reverse order, the later call wins', async () => {
    const answers = [deferred(), deferred()];
    let call = 0;
    const launched = await start({ handlers: { open_windows: () => answers[call++].promise } });
    const { page, host } = launched;
    host.emit('shown');
    await waitForCall(host, 'open_windows', 1);
    host.emit('shown');
    await waitForCall(host, 'open_windows', 2);
    answers[1].resolve({ [pathOf('Mail')]: RUNNING[pathOf('Mail')] });
    await expect.poll(() => page.locator('.running').count()).toBe(1);
    answers[0].resolve(RUNNING);
    await page.waitForTimeout(200);
    expect(await page.locator('.running').count()).toBe(1);
    expect(await page.locator('.cell', { hasText: 'Mail' }).locator('.running').textContent()).toBe('3');
    await closeLauncher(launched);
  });

  test('the badge sits between the icon and the name, also when the icon comes later', async () => {
    const icon = deferred<string>();
    const launched = await start({
      grouped: true,
      handlers: {
        open_windows: () => RUNNING,
        icon: ({ path }) => (path === pathOf('Mail') ? icon.promise : null),
      },
    });
    const { page } = launched;
    const order = (button: string) =>
      page.locator(button, { hasText: 'Mail' }).evaluate((element) =>
        [...element.children].map((child) => [child.tagName.toLowerCase(), child.getAttribute('class')].filter(Boolean).join('.')),
      );
    await show(launched);
    await expect.poll(() => order('.slot')).toEqual(['span.fallback', 'span.running', 'span.caption']);
    icon.resolve(MINT_ICON);
    await expect.poll(() => order('.slot')).toEqual(['img', 'span.running', 'span.caption']);
    expect(await page.locator('.slot', { hasText: 'Mail' }).locator('img').getAttribute('src')).toBe(MINT_ICON);
    await page.locator('.tools .search input').fill('mail');
    await expect.poll(() => order('.results > button')).toEqual(['img', 'span.running', 'span.text', 'svg']);
    await closeLauncher(launched);
  });

  test('a failed refresh empties the indicators without a message', async () => {
    let fail = false;
    const launched = await start({
      handlers: {
        open_windows: () => {
          if (fail) throw 'scan failed';
          return RUNNING;
        },
      },
    });
    const { page } = launched;
    await show(launched);
    await expect.poll(() => page.locator('.running').count()).toBe(3);
    fail = true;
    await show(launched);
    await expect.poll(() => page.locator('.running').count()).toBe(0);
    expect(await page.locator('[role=alert]').count()).toBe(0);
    await closeLauncher(launched);
  });
});

describe('launching', () => {
  test.each([
    { item: 'Browser', stored: '1', shift: false, reuse: true, newWindow: false },
    { item: 'Browser', stored: '0', shift: false, reuse: false, newWindow: false },
    { item: 'Code Editor', stored: '0', shift: false, reuse: true, newWindow: false },
    { item: 'Terminal', stored: '1', shift: false, reuse: false, newWindow: true },
    { item: 'Browser', stored: '1', shift: true, reuse: false, newWindow: true },
    { item: 'Code Editor', stored: '1', shift: true, reuse: false, newWindow: true },
  ])('$item with switching "$stored" and Shift $shift', async ({ item, stored, shift, reuse, newWindow }) => {
    const launched = await start({ storage: { 'tessarin.reuseWindows': stored } });
    const { page, host } = launched;
    await page.locator('.tile', { hasText: item }).click({ modifiers: shift ? ['Shift'] : [] });
    const [args] = await waitForCall(host, 'launch');
    expect(args).toEqual({ path: pathOf(item), reuse, selected: null, newWindow });
    await closeLauncher(launched);
  });

  test('a launch in flight drops further clicks and right clicks', async () => {
    const answer = deferred();
    const launched = await start({ handlers: { launch: () => answer.promise } });
    const { page, host } = launched;
    await page.locator('.tile', { hasText: 'Browser' }).click();
    await waitForCall(host, 'launch');
    await page.locator('.tile', { hasText: 'Mail' }).click();
    await page.locator('.tile', { hasText: 'Browser' }).click({ button: 'right' });
    await page.waitForTimeout(200);
    expect(host.callsOf('launch')).toHaveLength(1);
    expect(host.callsOf('open_windows')).toHaveLength(0);
    answer.resolve(null);
    await page.waitForTimeout(100);
    await page.locator('.tile', { hasText: 'Mail' }).click();
    await waitForCall(host, 'launch', 2);
    expect(host.callsOf('launch')[1].path).toBe(pathOf('Mail'));
    await closeLauncher(launched);
  });

  test.each([
    ['@missing', 'Item not found. Check the shortcut path.'],
    ['@openError: 1155', 'Windows couldn’t open the item: 1155'],
    ['@closed', 'Window closed. Choose another window.'],
    ['something the host said', 'something the host said'],
  ])('a failed launch (%s) shows its text and refreshes the indicators', async (error, shown) => {
    const launched = await start({
      handlers: {
        launch: failsWith(error),
      },
    });
    const { page, host } = launched;
    await page.locator('.tile', { hasText: 'Notes' }).click();
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe(shown);
    await waitForCall(host, 'open_windows');
    await closeLauncher(launched);
  });

  test('the toast goes 4,500 ms after the latest message', async () => {
    const launched = await start({
      fakeClock: true,
      handlers: {
        launch: ({ path }) => {
          throw String(path).endsWith('.txt') ? '@missing' : '@switchError';
        },
      },
    });
    const { page } = launched;
    // Time moves only when the test says so from here on.
    await page.clock.pauseAt(Date.now() + 1000);
    const toast = page.locator('[role=alert]');
    await page.locator('.tile', { hasText: 'Notes' }).click();
    await expect.poll(() => toast.textContent()).toBe('Item not found. Check the shortcut path.');
    await page.clock.runFor(3000);
    await page.locator('.tile', { hasText: 'Browser' }).click();
    await expect.poll(() => toast.textContent()).toBe('Windows blocked the switch. Shift-click to launch.');
    await page.clock.runFor(4499);
    expect(await toast.count()).toBe(1);
    await page.clock.runFor(1);
    await expect.poll(() => toast.count()).toBe(0);
    await closeLauncher(launched);
  });
});

describe('window picker', () => {
  test('lists the windows of a right-clicked item and launches the chosen one', async () => {
    const launched = await start({ handlers: { open_windows: ({ paths }) => (paths as string[]).length === 1 ? RUNNING : {} } });
    const { page, host } = launched;
    await page.locator('.tile', { hasText: 'Mail' }).click({ button: 'right' });
    const picker = page.locator('dialog.picker:not(.programs)');
    await expect.poll(() => picker.evaluate((d) => (d as HTMLDialogElement).open)).toBe(true);
    expect(host.callsOf('open_windows')).toEqual([{ paths: [pathOf('Mail')] }]);
    expect(await picker.locator('#picker-title').textContent()).toBe('Mail');
    expect(await picker.getAttribute('aria-labelledby')).toBe('picker-title');
    const choices = picker.locator('.window-choice');
    expect(await choices.allTextContents()).toEqual(['Inbox', 'Draft Minimized', 'Outbox'].map((t) => expect.stringContaining(t.split(' ')[0])));
    expect(await choices.nth(1).locator('small').textContent()).toBe('Minimized');
    await choices.nth(1).click();
    const [args] = await waitForCall(host, 'launch');
    expect(args).toEqual({ path: pathOf('Mail'), reuse: true, selected: '11-102', newWindow: false });
    expect(await picker.evaluate((d) => (d as HTMLDialogElement).open)).toBe(false);
    await closeLauncher(launched);
  });

  test('opens with the focus on its first window, so Enter chooses it', async () => {
    const launched = await start({ handlers: { open_windows: ({ paths }) => (paths as string[]).length === 1 ? RUNNING : {} } });
    const { page, host } = launched;
    await page.locator('.tile', { hasText: 'Mail' }).click({ button: 'right' });
    await expect.poll(() => page.evaluate(() => document.activeElement?.className)).toBe('window-choice');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain('Inbox');
    await page.keyboard.press('Enter');
    const [args] = await waitForCall(host, 'launch');
    expect(args.selected).toBe('11-101');
    await closeLauncher(launched);
  });

  test('a background program reads "Open via shortcut" with the background line', async () => {
    const launched = await start({ handlers: { open_windows: () => RUNNING } });
    const { page } = launched;
    await page.locator('.tile', { hasText: 'Calculator' }).click({ button: 'right' });
    const choice = page.locator('dialog.picker .window-choice');
    await expect.poll(() => choice.count()).toBe(1);
    expect(await choice.textContent()).toContain('Open via shortcut');
    expect(await choice.locator('small').textContent()).toBe('In background');
    // "shown" closes the picker.
    launched.host.emit('shown');
    await expect.poll(() => page.locator('dialog.picker:not(.programs)').evaluate((d) => (d as HTMLDialogElement).open)).toBe(false);
    await closeLauncher(launched);
  });

  test.each([
    { view: 'simple', press: '.cell .edit-shortcut' },
    { view: 'simple', press: '.cell .remove-shortcut' },
    { view: 'grouped', press: '.cell .edit-shortcut' },
    { view: 'grouped', press: '.cell .remove-shortcut' },
    { view: 'grouped', press: '.results > button' },
  ])('a right click in the $view view on $press lists the windows of its item', async ({ view, press }) => {
    const launched = await start({
      grouped: view === 'grouped',
      handlers: {
        open_windows: ({ paths }) => ((paths as string[]).length === 1 ? RUNNING : {}),
        icon: ({ path }) => (path === pathOf('Mail') ? MINT_ICON : null),
      },
    });
    const { page, host } = launched;
    if (press.startsWith('.results')) await page.locator('.tools .search input').fill('mail');
    const target = press.startsWith('.cell')
      ? page.locator('.cell', { hasText: 'Mail' }).locator(press.slice('.cell '.length))
      : page.locator(press, { hasText: 'Mail' });
    await page.locator(press.startsWith('.cell') ? '.cell' : press, { hasText: 'Mail' }).hover();
    await target.click({ button: 'right' });
    const picker = page.locator('dialog.picker:not(.programs)');
    await expect.poll(() => picker.evaluate((d) => (d as HTMLDialogElement).open)).toBe(true);
    expect(host.callsOf('open_windows')).toEqual([{ paths: [pathOf('Mail')] }]);
    expect(await picker.locator('#picker-title').textContent()).toBe('Mail');
    // Each window is listed with the item's icon.
    expect(await picker.locator('.window-choice img').evaluateAll((images) => images.map((i) => i.getAttribute('src')))).toEqual(
      [MINT_ICON, MINT_ICON, MINT_ICON],
    );
    // No launch, no editor, no removal and no view switch.
    expect(host.callsOf('launch')).toEqual([]);
    expect(await page.locator('dialog[open]').count()).toBe(1);
    expect(await page.locator('main.simple').count()).toBe(view === 'simple' ? 1 : 0);
    await closeLauncher(launched);
  });

  test('an item with no window, also a folder, shows the no-windows toast', async () => {
    const launched = await start();
    const { page, host } = launched;
    await page.locator('.tile', { hasText: 'Projects' }).click({ button: 'right' });
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe('No open windows for this shortcut');
    expect(host.callsOf('open_windows')).toEqual([{ paths: ['D:\\Projects'] }]);
    expect(await page.locator('dialog.picker:not(.programs)').evaluate((d) => (d as HTMLDialogElement).open)).toBe(false);
    // The right click on an item never switches the view.
    expect(await page.locator('main.simple').count()).toBe(1);
    await closeLauncher(launched);
  });
});

describe('saving the layout', () => {
  test('a failed write shows the layout error, keeps the change and still refreshes', async () => {
    const launched = await start({
      storage: { 'tessarin.skipRemovalConfirmation': '1' },
      failingWrites: ['tessarin.layout.v1'],
    });
    const { page, host } = launched;
    const cell = page.locator('main.simple .cell', { hasText: 'Mail' });
    await cell.hover();
    await cell.locator('.remove-shortcut').click();
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe('Couldn’t save the layout');
    expect(await page.locator('main.simple .caption', { hasText: 'Mail' }).count()).toBe(0);
    await waitForCall(host, 'open_windows');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'))) ?? '[]')).toEqual(
      twoPageLayout(),
    );
    await closeLauncher(launched);
  });
});

describe('narrow and low windows', () => {
  test('at 700 px wide the board has one column and the header loses clock and logo', async () => {
    const launched = await start({ grouped: true, viewport: { width: 700, height: 900 } });
    const { page } = launched;
    const columns = await page.locator('.board').evaluate((board) => getComputedStyle(board).gridTemplateColumns.split(' ').length);
    expect(columns).toBe(1);
    expect(await page.locator('header time').isVisible()).toBe(false);
    expect(await page.locator('header .brand img').isVisible()).toBe(false);
    await page.setViewportSize({ width: 1000, height: 900 });
    await expect.poll(() => page.locator('.board').evaluate((board) => getComputedStyle(board).gridTemplateColumns.split(' ').length)).toBe(2);
    await closeLauncher(launched);
  });

  test('at 600 px high the welcome is wider with tighter spacing and compact tips', async () => {
    const launched = await startLauncher(browser(), { viewport: { width: 1000, height: 600 } });
    const { page } = launched;
    const welcome = page.locator('dialog[open]');
    await expect.poll(() => welcome.locator('.welcome-tip').count()).toBe(2);
    const box = await welcome.evaluate((d) => {
      const style = getComputedStyle(d);
      return { width: d.getBoundingClientRect().width, padding: style.padding };
    });
    expect(box).toEqual({ width: 620, padding: '16px 22px' });
    const tip = await welcome.locator('.welcome-tip p').first().evaluate((p) => getComputedStyle(p).lineHeight);
    expect(parseFloat(tip)).toBeCloseTo(14 * 1.35, 1);
    await closeLauncher(launched);
  });

  test('item buttons appear only over their item, or with keyboard focus', async () => {
    const launched = await start({ grouped: true });
    const { page } = launched;
    const cell = page.locator('.board .cell', { hasText: 'Browser' });
    const edit = cell.locator('.edit-shortcut');
    expect(await edit.evaluate((el) => getComputedStyle(el).opacity)).toBe('0');
    await cell.hover();
    expect(await edit.evaluate((el) => getComputedStyle(el).opacity)).toBe('1');
    await page.mouse.move(1, 1);
    await edit.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    expect(await edit.evaluate((el) => getComputedStyle(el).opacity)).toBe('1');
    // A long shortcut name is cut on one line.
    const slotName = page.locator('.slot .caption', { hasText: 'Music Player' });
    expect(await slotName.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    await closeLauncher(launched);
  });
});

describe('screenshots at 1920 × 1080', () => {
  test('both views', async () => {
    const launched = await start({
      handlers: {
        open_windows: () => RUNNING,
        icon: ({ path }) => (String(path).includes('Mail') || String(path).includes('Browser') ? MINT_ICON : null),
      },
    });
    const { page } = launched;
    await show(launched);
    await expect.poll(() => page.locator('.running').count()).toBe(3);
    await page.locator('.tile', { hasText: 'Mail' }).hover();
    await page.screenshot({ path: `${SHOTS}simple-1920x1080.png` });
    await page.locator('.quick-tools button').first().click();
    await expect.poll(() => page.locator('.board').count()).toBe(1);
    await page.locator('.slot', { hasText: 'Mail' }).hover();
    await page.screenshot({ path: `${SHOTS}grouped-1920x1080.png` });
    await page.locator('.tools .search input').fill('a');
    await page.screenshot({ path: `${SHOTS}search-1920x1080.png` });
    expect(launched.errors).toEqual([]);
    await closeLauncher(launched);
  });
});
