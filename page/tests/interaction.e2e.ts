import { describe, expect, test } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import {
  closeLauncher,
  useBrowser,
  waitForCall,
  type HostOptions,
  type Launched,
} from './harness';
import { startWithLayout, storedLayout } from './fixtures';

const browser = useBrowser();

type Item = { name: string; path: string } | null;

function item(name: string): Item {
  return { name, path: `C:\\Apps\\${name}.exe` };
}

function slots(...names: (string | null)[]): Item[] {
  const filled = names.map((name) => (name === null ? null : item(name)));
  while (filled.length < 9) filled.push(null);
  return filled;
}

/** Two pages: Home with the groups Apps and Tools, Work with the group Docs. */
function twoPages() {
  return [
    {
      name: 'Home',
      groups: [
        { name: 'Apps', slots: slots('A0', 'A1', 'A2') },
        { name: 'Tools', slots: slots(null, 'T1') },
      ],
    },
    { name: 'Work', groups: [{ name: 'Docs', slots: slots('D0', 'D1') }] },
  ];
}

async function start(layout: unknown, options: HostOptions = {}): Promise<Launched> {
  return startWithLayout(browser(), layout, options);
}

async function grouped(layout: unknown, options: HostOptions = {}): Promise<Launched> {
  return start(layout, { ...options, storage: { 'tessarin.simpleMode': '0', ...options.storage } });
}

async function names(page: Page, p: number, g: number): Promise<(string | null)[]> {
  const layout = await storedLayout(page);
  return layout[p].groups[g].slots.map((slot: Item) => slot?.name ?? null);
}

async function center(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('element is not shown');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function dragBetween(page: Page, from: Locator, to: Locator): Promise<void> {
  const start = await center(from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  const end = await center(to);
  await page.mouse.move(end.x, end.y, { steps: 8 });
  await page.mouse.up();
}

const tile = (page: Page, index: number) => page.locator(`main.simple .cell[data-g="${index}"] .tile`);
const slot = (page: Page, g: number, i: number) =>
  page.locator(`section[data-g="${g}"] .cell[data-i="${i}"] .slot`);
const searchBox = (page: Page) => page.getByRole('textbox', { name: 'Search', exact: true });

describe('window keys', () => {
  test('simple view: F2 switches, auto-repeat does not, Escape hides, the rest does nothing', async () => {
    const launched = await start(twoPages());
    const { page, host } = launched;
    for (const key of ['Enter', 'Control+ArrowRight', 'a']) await page.keyboard.press(key);
    expect(await page.locator('main.simple').count()).toBe(1);
    expect(host.callsOf('launch')).toEqual([]);
    await page.keyboard.press('Escape');
    await waitForCall(host, 'dismiss');

    await page.keyboard.down('F2');
    await page.locator('section').first().waitFor();
    await page.keyboard.down('F2'); // auto-repeat of the held key
    await page.keyboard.up('F2');
    expect(await page.locator('.board').count()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.simpleMode'))).toBe('0');
    await page.keyboard.press('F2');
    await page.locator('main.simple').waitFor();
    await closeLauncher(launched);
  });

  test('on the loopback host zoom keys and Ctrl+wheel are stopped; the page itself still sees them', async () => {
    const launched = await start(twoPages());
    const { page } = launched;
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seen: string[] }).seen = seen;
      const note = (event: KeyboardEvent | WheelEvent) =>
        seen.push(`${'code' in event ? event.code : event.type} ${event.defaultPrevented}`);
      addEventListener('keydown', (event) => !['Control', 'Shift'].includes(event.key) && note(event));
      addEventListener('wheel', note, { passive: true });
    });
    for (const key of ['Control+Equal', 'Control+Shift+Equal', 'Control+Minus', 'Control+Digit0', 'Control+NumpadAdd', 'Control+KeyB', 'Digit0']) {
      await page.keyboard.press(key);
    }
    await page.mouse.move(400, 400);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -120);
    await page.keyboard.up('Control');
    await page.mouse.wheel(0, 120);
    await expect.poll(() => page.evaluate(() => (window as unknown as { seen: string[] }).seen)).toEqual([
      'Equal true', 'Equal true', 'Minus true', 'Digit0 true', 'NumpadAdd true', 'KeyB false', 'Digit0 false',
      'wheel true', 'wheel false',
    ]);
    // The hot key field records Ctrl+0 all the same.
    await page.locator('.quick-tools button').nth(2).click();
    await page.locator('dialog[open] input.hotkey').focus();
    await page.keyboard.press('Control+Digit0');
    expect(await page.locator('dialog[open] input.hotkey').inputValue()).toBe('Ctrl + 0');
    await closeLauncher(launched);
  });

  test('grouped view: typing searches, Enter launches, Escape clears then hides', async () => {
    const layout = twoPages();
    layout[0].groups[0].slots = slots();
    const launched = await grouped(layout);
    const { page, host } = launched;
    await page.locator('.quick-tools button').last().focus();
    await page.keyboard.type('t1');
    expect(await searchBox(page).inputValue()).toBe('t1');
    await expect.poll(() => page.locator('.results button').count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await searchBox(page).inputValue()).toBe('');
    expect(host.callsOf('dismiss')).toEqual([]);
    // An empty search launches the first filled slot of the page, here in its second group.
    await searchBox(page).focus();
    await page.keyboard.press('Enter');
    const [launch] = await waitForCall(host, 'launch');
    expect(launch).toEqual({ path: 'C:\\Apps\\T1.exe', reuse: true, selected: null, newWindow: false });
    await searchBox(page).fill('d');
    await page.keyboard.press('Shift+Enter');
    const calls = await waitForCall(host, 'launch', 2);
    expect(calls[1]).toMatchObject({ path: 'C:\\Apps\\D0.exe', reuse: false, newWindow: true });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await waitForCall(host, 'dismiss');
    await closeLauncher(launched);
  });

  test('grouped view: Ctrl+arrows step through the pages and wrap around', async () => {
    const launched = await grouped(twoPages());
    const { page } = launched;
    const chosen = () => page.locator('header nav button.chosen').textContent();
    await page.keyboard.press('Control+ArrowLeft');
    await expect.poll(chosen).toContain('Work');
    await page.keyboard.press('Control+Shift+ArrowRight');
    await expect.poll(chosen).toContain('Home');
    await page.keyboard.press('ArrowRight');
    expect(await chosen()).toContain('Home');
    await closeLauncher(launched);
  });

  test('with a dialog open the page keys do nothing', async () => {
    const launched = await grouped(twoPages());
    const { page, host } = launched;
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.locator('dialog[open]').waitFor();
    await page.keyboard.press('F2');
    await page.keyboard.press('Control+ArrowLeft');
    expect(await page.locator('.board').count()).toBe(1);
    expect(await page.locator('header nav button.chosen').textContent()).toContain('Home');
    await page.keyboard.press('Escape');
    await page.locator('dialog[open]').waitFor({ state: 'detached' }).catch(() => {});
    expect(await page.locator('dialog[open]').count()).toBe(0);
    expect(host.callsOf('dismiss')).toEqual([]);
    await closeLauncher(launched);
  });
});

describe('dragging', () => {
  async function pressMoveRelease(page: Page, target: Locator, dx: number): Promise<void> {
    const at = await center(target);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + dx, at.y);
    await page.mouse.up();
  }

  test('5 px is still a click, 6 px is a drag whose release launches nothing', async () => {
    const launched = await start(twoPages());
    const { page, host } = launched;
    await pressMoveRelease(page, tile(page, 0), 5);
    await waitForCall(host, 'launch');
    const refreshes = host.callsOf('open_windows').length;
    await pressMoveRelease(page, tile(page, 1), 6);
    // The drag ended on its own tile: nothing moves, but the layout is written.
    await expect.poll(() => host.callsOf('open_windows').length).toBe(refreshes + 1);
    await page.waitForTimeout(50);
    expect(host.callsOf('launch')).toHaveLength(1);
    expect(await names(page, 0, 0)).toEqual(slots('A0', 'A1', 'A2').map((s) => s?.name ?? null));
    // The click after the swallowed one goes through again.
    await tile(page, 1).click();
    await waitForCall(host, 'launch', 2);
    await closeLauncher(launched);
  });

  test('Escape during a drag: the simple view swallows the click, the grouped view does not', async () => {
    let launched = await start(twoPages());
    let at = await center(tile(launched.page, 0));
    await launched.page.mouse.move(at.x, at.y);
    await launched.page.mouse.down();
    await launched.page.keyboard.press('Escape');
    await launched.page.mouse.up();
    await launched.page.waitForTimeout(100);
    expect(launched.host.callsOf('launch')).toEqual([]);
    expect(launched.host.callsOf('dismiss')).toEqual([]);
    await closeLauncher(launched);

    launched = await grouped(twoPages());
    at = await center(slot(launched.page, 0, 1));
    await launched.page.mouse.move(at.x, at.y);
    await launched.page.mouse.down();
    await launched.page.keyboard.press('Escape');
    await launched.page.mouse.up();
    const [launch] = await waitForCall(launched.host, 'launch');
    expect(launch.path).toBe('C:\\Apps\\A1.exe');
    expect(launched.host.callsOf('dismiss')).toEqual([]);
    await closeLauncher(launched);
  });

  test('simple view: two tiles of different pages exchange their places', async () => {
    const launched = await start(twoPages());
    const { page, host } = launched;
    const from = await center(tile(page, 1));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const to = await center(tile(page, 4));
    await page.mouse.move(to.x, to.y, { steps: 6 });
    expect(await page.locator('main.simple.dragging .cell.target').getAttribute('data-g')).toBe('4');
    expect(await page.locator('.ghost').count()).toBe(1);
    await page.mouse.up();
    expect(await page.locator('main.simple.dragging').count()).toBe(0);
    await expect.poll(() => names(page, 1, 0).then((n) => n[0])).toBe('A1');
    expect((await names(page, 0, 0)).slice(0, 3)).toEqual(['A0', 'D0', 'A2']);
    expect(await page.locator('main.simple .caption').allTextContents()).toEqual([
      'A0',
      'D0',
      'A2',
      'T1',
      'A1',
      'D1',
    ]);
    expect(host.callsOf('launch')).toEqual([]);
    await closeLauncher(launched);
  });

  test('grouped view: slots swap across groups, groups swap by their handle', async () => {
    const launched = await grouped(twoPages());
    const { page, host } = launched;
    await dragBetween(page, slot(page, 0, 0), slot(page, 1, 1));
    await expect.poll(() => names(page, 0, 1).then((n) => n[1])).toBe('A0');
    expect((await names(page, 0, 0))[0]).toBe('T1');
    // Onto an empty slot the item moves and leaves its slot empty.
    await dragBetween(page, slot(page, 0, 2), slot(page, 1, 5));
    await expect.poll(() => names(page, 0, 1).then((n) => n[5])).toBe('A2');
    expect((await names(page, 0, 0))[2]).toBeNull();
    // A group's handle dropped on a slot of another group exchanges the groups; while it moves,
    // the drag image shows the group's name and the group under the pointer is the target.
    const handle = await center(page.locator('section[data-g="0"] .handle'));
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    const over = await center(slot(page, 1, 4));
    await page.mouse.move(over.x, over.y, { steps: 6 });
    expect(await page.locator('.ghost').textContent()).toContain('Apps');
    expect(await page.locator('section.target').getAttribute('data-g')).toBe('1');
    expect(await page.locator('.slot.target').count()).toBe(0);
    await page.mouse.up();
    expect(await page.locator('.ghost').count()).toBe(0);
    await expect
      .poll(async () => (await storedLayout(page))[0].groups.map((g: { name: string }) => g.name))
      .toEqual(['Tools', 'Apps']);
    expect(host.callsOf('launch')).toEqual([]);
    await closeLauncher(launched);
  });

  test('a release outside every group changes and writes nothing', async () => {
    const launched = await grouped(twoPages());
    const { page, host } = launched;
    const before = await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'));
    const refreshes = host.callsOf('open_windows').length;
    await dragBetween(page, slot(page, 0, 0), page.locator('footer'));
    await page.waitForTimeout(100);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'))).toBe(before);
    expect(host.callsOf('open_windows')).toHaveLength(refreshes);
    await closeLauncher(launched);
  });

  test('simple view: holding a drag near the bottom edge scrolls in 18 px steps', async () => {
    const many = Array.from({ length: 6 }, (_, p) => ({
      name: `P${p}`,
      groups: [{ name: 'G', slots: slots(...Array.from({ length: 9 }, (_, i) => `S${p}${i}`)) }],
    }));
    const launched = await start(many, { viewport: { width: 800, height: 400 } });
    const { page } = launched;
    const room = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
    expect(room).toBeGreaterThan(36);
    const at = await center(tile(page, 0));
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x, 362, { steps: 4 });
    const seen = new Set<number>();
    for (let n = 0; n < 400 && !seen.has(room); n += 1) {
      seen.add(await page.evaluate(() => scrollY));
      await page.waitForTimeout(5);
    }
    expect(seen.size).toBeGreaterThan(2);
    for (const y of seen) expect(y % 18 === 0 || y === room).toBe(true);
    // The pointer stayed still: the target follows the content that moved under it.
    const under = () =>
      page.evaluate(
        (x) => document.elementFromPoint(x, 362)?.closest('[data-g]')?.getAttribute('data-g') ?? null,
        at.x,
      );
    const target = () =>
      page.evaluate(() => document.querySelector('main.simple .cell.target')?.getAttribute('data-g') ?? null);
    expect(await under()).not.toBeNull();
    expect(await under()).not.toBe('0');
    expect(await target()).toBe(await under());
    // Out of the band the scrolling stops.
    await page.mouse.move(at.x, 200);
    await page.mouse.move(at.x, 30);
    await expect.poll(() => page.evaluate(() => scrollY)).toBeLessThan(room);
    await page.mouse.move(at.x, 200);
    const settled = await page.evaluate(() => scrollY);
    await page.waitForTimeout(150);
    expect(await page.evaluate(() => scrollY)).toBe(settled);
    await page.mouse.up();
    await closeLauncher(launched);
  });
});

describe('while a drag is held', () => {
  const withWindows = {
    handlers: {
      open_windows: (args: Record<string, unknown>) =>
        Object.fromEntries((args.paths as string[]).map((path) => [path, [{ id: '1-2', title: 'W', minimized: false, background: false }]])),
    },
  };

  test('right clicks open no window picker and switch no view, until the button goes up', async () => {
    const launched = await start(twoPages(), withWindows);
    const { page, host } = launched;
    const asked = () => host.callsOf('open_windows').filter((args) => (args.paths as string[]).length === 1);
    for (const moved of [0, 20]) {
      const at = await center(tile(page, 0));
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
      await page.mouse.move(at.x + moved, at.y);
      await page.mouse.click(...Object.values(await center(tile(page, 1))) as [number, number], { button: 'right' });
      await page.mouse.click(5, 5, { button: 'right' });
      await page.waitForTimeout(100);
      expect(asked()).toEqual([]);
      expect(await page.locator('dialog[open]').count()).toBe(0);
      expect(await page.locator('main.simple').count()).toBe(1);
      await page.mouse.up();
    }
    await page.mouse.click(5, 5, { button: 'right' });
    await page.locator('.board').waitFor();
    await slot(page, 0, 0).click({ button: 'right' });
    await expect.poll(() => asked().length).toBe(1);
    await closeLauncher(launched);
  });

  test.each([
    ['Ctrl+ArrowRight in the grouped view', true, (page: Page) => page.keyboard.press('Control+ArrowRight')],
    ['losing the window focus', false, (page: Page) => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
    ['losing the window focus in the grouped view', true, (page: Page) => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
  ])('%s drops the drag: no swap, no write, the next click goes through', async (_, inGroups, interrupt) => {
    const launched = inGroups ? await grouped(twoPages()) : await start(twoPages());
    const { page, host } = launched;
    const source = inGroups ? slot(page, 0, 0) : tile(page, 0);
    const target = inGroups ? slot(page, 0, 1) : tile(page, 1);
    const before = await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'));
    const from = await center(source);
    const to = await center(target);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.locator('.ghost').waitFor();
    await interrupt(page);
    await expect.poll(() => page.locator('.ghost').count()).toBe(0);
    await page.mouse.move(to.x + 3, to.y);
    await page.mouse.up();
    await page.waitForTimeout(50);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'))).toBe(before);
    expect(await page.locator('.target').count()).toBe(0);
    // No click is swallowed after a dropped drag.
    await page.mouse.click(to.x, to.y);
    await expect.poll(() => host.callsOf('launch').length).toBeGreaterThan(0);
    await closeLauncher(launched);
  });

  test('Ctrl+ArrowRight in the grouped view also empties the search', async () => {
    const launched = await grouped(twoPages());
    const { page } = launched;
    await searchBox(page).fill('a');
    await page.locator('.results').waitFor();
    await page.keyboard.press('Control+ArrowRight');
    await expect.poll(() => searchBox(page).inputValue()).toBe('');
    expect(await page.locator('header nav button.chosen').textContent()).toBe('Work');
    expect(await page.locator('.board section .title').allTextContents()).toEqual(['Docs']);
    await closeLauncher(launched);
  });

  test('the grouped view never scrolls by itself near the window edge', async () => {
    const tall = [{ name: 'Home', groups: Array.from({ length: 6 }, (_, g) => ({ name: `G${g}`, slots: slots(...Array.from({ length: 9 }, (_, i) => `S${g}${i}`)) })) }];
    const launched = await grouped(tall, { viewport: { width: 800, height: 400 } });
    const { page } = launched;
    expect(await page.evaluate(() => document.documentElement.scrollHeight - innerHeight)).toBeGreaterThan(100);
    const at = await center(slot(page, 0, 0));
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x, 390, { steps: 4 });
    await page.locator('.ghost').waitFor();
    await page.waitForTimeout(200);
    expect(await page.evaluate(() => scrollY)).toBe(0);
    await page.mouse.up();
    await closeLauncher(launched);
  });

  test.each([
    ['F2', (page: Page) => page.keyboard.press('F2')],
    ['a right click on the background', (page: Page) => page.mouse.click(790, 5, { button: 'right' })],
  ])('a view switch by %s starts at the top of the other view', async (_, toggle) => {
    const many = Array.from({ length: 6 }, (_, p) => ({
      name: `P${p}`,
      groups: [{ name: 'G', slots: slots(...Array.from({ length: 9 }, (_, i) => `S${p}${i}`)) }],
    }));
    many[0].groups.push(...many.slice(1).map((page) => page.groups[0]));
    const launched = await start(many, { viewport: { width: 800, height: 400 } });
    const { page } = launched;
    for (const view of ['.board', 'main.simple']) {
      await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
      await expect.poll(() => page.evaluate(() => scrollY)).toBeGreaterThan(100);
      await toggle(page);
      await page.locator(view).waitFor();
      await expect.poll(() => page.evaluate(() => scrollY)).toBe(0);
    }
    await closeLauncher(launched);
  });
});

describe('files from outside', () => {
  async function drop(launched: Launched, paths: string[], at: { x: number; y: number }, ratio = 1) {
    const position = { x: at.x * ratio, y: at.y * ratio };
    launched.host.emit('drag-enter', { paths, position });
    launched.host.emit('drag-over', { position });
    launched.host.emit('drag-drop', { paths, position });
  }

  test('three files on an occupied slot of a full group, at a device pixel ratio of 2', async () => {
    const layout = twoPages();
    layout[0].groups[1].slots = slots('T0', 'T1', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7', 'T8');
    const launched = await grouped(layout, { deviceScaleFactor: 2 });
    const { page } = launched;
    await drop(launched, ['C:\\x\\One.EXE', 'D:\\Notes.txt', 'E:\\Stuff\\'], await center(slot(page, 1, 4)), 2);
    await expect.poll(async () => (await storedLayout(page))[0].groups[1].slots.length).toBe(12);
    const stored = (await storedLayout(page))[0].groups[1].slots;
    expect(stored.slice(9)).toEqual([
      { path: 'C:\\x\\One.EXE', name: 'One' },
      { path: 'D:\\Notes.txt', name: 'Notes.txt' },
      { path: 'E:\\Stuff\\', name: 'E:\\Stuff\\' },
    ]);
    expect(stored[4].name).toBe('T4');
    expect(await page.locator('.board.external').count()).toBe(0);
    await closeLauncher(launched);
  });

  test('the first file takes the empty slot under the pointer; the header means the first group', async () => {
    const launched = await grouped(twoPages());
    const { page } = launched;
    await drop(launched, ['C:\\one.exe', 'C:\\two.exe'], await center(slot(page, 1, 6)));
    await expect.poll(() => names(page, 0, 1).then((n) => n[6])).toBe('one');
    expect((await names(page, 0, 1))[0]).toBe('two');
    await drop(launched, ['C:\\three.exe'], await center(page.locator('header .brand')));
    await expect.poll(() => names(page, 0, 0).then((n) => n[3])).toBe('three');
    await closeLauncher(launched);
  });

  test('simple view: files go into the group of the tile under the pointer', async () => {
    const launched = await start(twoPages());
    const { page } = launched;
    launched.host.emit('drag-enter', { paths: ['F:\\new.lnk'], position: await center(tile(page, 5)) });
    await page.locator('main.simple.external').waitFor();
    await drop(launched, ['F:\\new.lnk'], await center(tile(page, 5)));
    await expect.poll(() => names(page, 1, 0).then((n) => n[2])).toBe('new');
    expect(await page.locator('main.simple.external').count()).toBe(0);
    await closeLauncher(launched);
  });

  test('drops are ignored while the search holds text or a dialog is open', async () => {
    const launched = await grouped(twoPages());
    const { page, host } = launched;
    const before = await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'));
    await searchBox(page).fill('a');
    await drop(launched, ['C:\\searching.exe'], { x: 10, y: 10 });
    await page.waitForTimeout(400);
    expect(await page.locator('.external').count()).toBe(0);
    await searchBox(page).fill('');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.locator('dialog[open]').waitFor();
    await drop(launched, ['C:\\dialog.exe'], { x: 10, y: 10 });
    await page.waitForTimeout(400);
    expect(await page.evaluate(() => localStorage.getItem('tessarin.layout.v1'))).toBe(before);
    expect(host.eventStreamRequests).toBeGreaterThan(1);
    await closeLauncher(launched);
  });
});

describe('right clicks', () => {
  test('the background switches the view, an item opens its window list', async () => {
    const launched = await start(twoPages(), {
      handlers: {
        open_windows: (args) =>
          (args.paths as string[]).length === 1
            ? { [(args.paths as string[])[0]]: [{ id: '1-2', title: 'A0 window', minimized: false, background: false }] }
            : {},
      },
    });
    const { page, host } = launched;
    await tile(page, 0).click({ button: 'right' });
    await page.locator('dialog.picker[open]').waitFor({ timeout: 5000 });
    expect(host.callsOf('open_windows').at(-1)).toEqual({ paths: ['C:\\Apps\\A0.exe'] });
    expect(await page.locator('main.simple').count()).toBe(1);
    // With a dialog open a right click switches nothing.
    await page.mouse.click(5, 5, { button: 'right' });
    expect(await page.locator('main.simple').count()).toBe(1);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('dialog[open]').count()).toBe(0);
    await page.mouse.click(5, 5, { button: 'right' });
    await page.locator('.board').waitFor({ timeout: 5000 });
    // An empty slot counts as background.
    await slot(page, 1, 0).click({ button: 'right', timeout: 5000 });
    await page.locator('main.simple').waitFor({ timeout: 5000 });
    await closeLauncher(launched);
  });
});
