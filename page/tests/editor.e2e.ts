import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import {
  closeLauncher,
  deferred,
  useBrowser,
  waitForCall,
  type Deferred,
  type HostOptions,
  type Launched,
} from './harness';
import { MINT_ICON, startWithLayout, storedLayout } from './fixtures';

const browser = useBrowser();

type Item = Record<string, unknown> | null;

function nine(...items: Item[]): Item[] {
  const slots = [...items];
  while (slots.length < 9) slots.push(null);
  return slots;
}

function layout() {
  return [
    {
      name: 'Home',
      defaultName: 'home',
      groups: [
        {
          name: 'Apps',
          slots: nine(
            { name: 'Browser', defaultName: 'browser', path: 'C:\\B\\browser.exe' },
            { name: 'A$&1', path: 'C:\\A\\a.exe', reuse: true },
          ),
          defaultName: 'apps',
        },
        { name: 'Empty', slots: nine() },
      ],
    },
  ];
}

async function start(pages: unknown, options: HostOptions = {}, simple = false): Promise<Launched> {
  return startWithLayout(browser(), pages, options, simple);
}

const top = (page: Page) => page.locator('dialog[open]').last();
const nameField = (page: Page) => page.locator('dialog[open] input.name');
const pathField = (page: Page) => page.locator('dialog[open] input.path');
const save = (page: Page) => page.locator('dialog[open] button.primary');
const editorRemove = (page: Page) => page.locator('dialog[open] .actions button[type=button]');

/** The item buttons show under a hovering pointer only. */
async function itemButton(page: Page, cells: string, index: number, kind: 'edit' | 'remove'): Promise<void> {
  const cell = page.locator(cells).filter({ has: page.locator(`.${kind}-shortcut`) }).nth(index);
  await cell.hover();
  await cell.locator(`.${kind}-shortcut`).click();
}

async function openDialogCount(page: Page): Promise<number> {
  return page.locator('dialog[open]').count();
}

describe('shortcuts', () => {
  test('adding from the quick tools: required fields, click mode, first free slot, then a new row', async () => {
    const full = layout();
    full[0].groups[0].slots = nine(...Array.from({ length: 9 }, (_, i) => ({ name: `S${i}`, path: `C:\\${i}.exe` })));
    full[0].groups[0].slots[3] = null;
    const launched = await start(full);
    const { page } = launched;
    await page.getByRole('button', { name: 'Add shortcut' }).first().click();
    await top(page).waitFor();
    expect(await page.locator('#editor-title').textContent()).toBe('Add shortcut');
    expect(await page.evaluate(() => document.activeElement?.className)).toContain('name');
    expect(await save(page).isDisabled()).toBe(true);
    expect(await page.locator('dialog[open] select').count()).toBe(0);
    await pathField(page).fill('  C:\\Tools\\App.EXE ');
    expect(await save(page).isDisabled()).toBe(true);
    await nameField(page).fill('  Tool  ');
    await page.locator('dialog[open] select').selectOption('switch');
    await save(page).click();
    await expect.poll(() => openDialogCount(page)).toBe(0);
    expect((await storedLayout(page))[0].groups[0].slots[3]).toEqual({
      name: 'Tool',
      path: 'C:\\Tools\\App.EXE',
      reuse: true,
    });

    await page.getByRole('button', { name: 'Add shortcut' }).first().click();
    await pathField(page).fill('D:\\Docs');
    await nameField(page).fill('Docs');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots.length).toBe(12);
    expect((await storedLayout(page))[0].groups[0].slots.slice(9)).toEqual([
      { name: 'Docs', path: 'D:\\Docs' },
      null,
      null,
    ]);
    await closeLauncher(launched);
  });

  test('browsing names the shortcut unless a name was typed', async () => {
    const answers: unknown[] = ['C:\\X\\Prog.EXE', 'C:\\Y\\Other.exe', null];
    let fail = false;
    const launched = await start(layout(), {
      openDialog: () => {
        if (fail) throw 'dialog service failed';
        return answers.shift();
      },
    });
    const { page, host } = launched;
    await page.locator('section[data-g="1"] .cell[data-i="4"] .slot').click();
    await top(page).waitFor();
    await page.getByRole('button', { name: 'App or file' }).click();
    await expect.poll(() => pathField(page).inputValue()).toBe('C:\\X\\Prog.EXE');
    expect(await nameField(page).inputValue()).toBe('Prog');
    // The name still follows the previous path, so it follows the new one.
    await page.getByRole('button', { name: 'Folder' }).click();
    await expect.poll(() => pathField(page).inputValue()).toBe('C:\\Y\\Other.exe');
    expect(await nameField(page).inputValue()).toBe('Other');
    await nameField(page).fill('Mine');
    await page.getByRole('button', { name: 'App or file' }).click();
    await expect.poll(() => host.callsOf('/plugin/dialog/open').length).toBe(3);
    expect(await pathField(page).inputValue()).toBe('C:\\Y\\Other.exe');
    fail = true;
    await page.getByRole('button', { name: 'App or file' }).click();
    await expect.poll(() => page.locator('[role=alert]').textContent()).toBe('dialog service failed');
    expect(host.callsOf('/plugin/dialog/open').slice(0, 2)).toEqual([
      { directory: false, multiple: false },
      { directory: true, multiple: false },
    ]);
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[1].slots[4]).toEqual({
      name: 'Mine',
      path: 'C:\\Y\\Other.exe',
    });
    await closeLauncher(launched);
  });

  test('a browsed path that arrives after the editor was closed is dropped', async () => {
    const answer = deferred<unknown>();
    const launched = await start(layout(), { openDialog: () => answer.promise });
    const { page, host } = launched;
    await page.locator('section[data-g="1"] .cell[data-i="4"] .slot').click();
    await page.getByRole('button', { name: 'App or file' }).click();
    await waitForCall(host, '/plugin/dialog/open');
    await page.keyboard.press('Escape');
    await expect.poll(() => openDialogCount(page)).toBe(0);
    answer.resolve('C:\\Late\\Late.exe');
    await page.waitForTimeout(150);
    const closedEditor = page.locator('dialog[aria-labelledby="editor-title"]');
    expect(await closedEditor.locator('input.path').inputValue()).toBe('');
    expect(await closedEditor.locator('input.name').inputValue()).toBe('');
    await closeLauncher(launched);
  });

  test('editing writes a fresh record: no default name, no reuse for a folder', async () => {
    const launched = await start(layout(), { storage: { 'tessarin.language': 'de' } });
    const { page } = launched;
    await itemButton(page, '.cell', 0, 'edit');
    await top(page).waitFor();
    expect(await page.locator('#editor-title').textContent()).toBe('Verknüpfung bearbeiten');
    expect(await nameField(page).inputValue()).toBe('Browser');
    expect(await page.locator('dialog[open] select').inputValue()).toBe('default');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots[0]).toEqual({
      name: 'Browser',
      path: 'C:\\B\\browser.exe',
    });

    await itemButton(page, '.cell', 1, 'edit');
    expect(await page.locator('dialog[open] select').inputValue()).toBe('switch');
    await pathField(page).fill('D:\\Folder');
    expect(await page.locator('dialog[open] select').count()).toBe(0);
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots[1]).toEqual({
      name: 'A$&1',
      path: 'D:\\Folder',
    });
    await closeLauncher(launched);
  });

  test('an edited path shows its own icon, or the file glyph when it has none', async () => {
    const other = `${MINT_ICON.slice(0, -4)}AAA=`;
    const icons: Record<string, string | null> = {
      'C:\\B\\browser.exe': MINT_ICON,
      'C:\\B\\plain.exe': null,
      'C:\\B\\other.exe': other,
    };
    const launched = await start(layout(), { handlers: { icon: ({ path }) => icons[String(path)] ?? null } });
    const { page } = launched;
    const slot = page.locator('section[data-g="0"] .cell[data-i="0"] .slot');
    const shown = () => slot.evaluate((button) => button.firstElementChild?.getAttribute('src') ?? button.firstElementChild?.className);
    await expect.poll(shown).toBe(MINT_ICON);
    for (const [path, expected] of [
      ['C:\\B\\plain.exe', 'fallback'],
      ['C:\\B\\other.exe', other],
      ['C:\\B\\browser.exe', MINT_ICON],
    ]) {
      await itemButton(page, 'section[data-g="0"] .cell', 0, 'edit');
      await pathField(page).fill(path);
      await save(page).click();
      await expect.poll(shown).toBe(expected);
      expect(await slot.locator('img, .fallback').count()).toBe(1);
    }
    await closeLauncher(launched);
  });

  test('a name longer than typing allows can be kept and shortened, never grown', async () => {
    const long = 'Quarterly report '.repeat(6).trim(); // 101 characters, as a dropped file may give
    const browsed = `C:\\Docs\\${'b'.repeat(120)}.exe`;
    const pages = layout();
    pages[0].groups[1].slots[0] = { path: 'D:\\report.docx', name: long };
    const launched = await start(pages, { openDialog: () => browsed });
    const { page } = launched;
    await itemButton(page, 'section[data-g="1"] .cell', 0, 'edit');
    expect(await nameField(page).inputValue()).toBe(long);
    await nameField(page).press('End');
    await nameField(page).press('Backspace');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[1].slots[0]?.name).toBe(long.slice(0, -1));
    expect(await openDialogCount(page)).toBe(0);

    // Typing at the end of the shortened name adds nothing.
    await itemButton(page, 'section[data-g="1"] .cell', 0, 'edit');
    await nameField(page).press('End');
    await page.keyboard.type('xyz');
    expect(await nameField(page).inputValue()).toBe(long.slice(0, -1));
    await page.keyboard.press('Escape');

    // A typed name stops at 80 characters; a browsed one may be longer and still be edited.
    await page.locator('section[data-g="1"] .cell[data-i="5"] .slot').click();
    await nameField(page).focus();
    await page.keyboard.type('n'.repeat(90));
    expect(await nameField(page).inputValue()).toBe('n'.repeat(80));
    await nameField(page).fill('');
    await page.getByRole('button', { name: 'App or file' }).click();
    await expect.poll(() => nameField(page).inputValue()).toBe('b'.repeat(120));
    await nameField(page).press('End');
    await nameField(page).press('Backspace');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[1].slots[5]?.name).toBe('b'.repeat(119));
    await closeLauncher(launched);
  });

  test('the simple view edits a shortcut on its own page', async () => {
    const pages = [...layout(), { name: 'Two', groups: [{ name: 'G', slots: nine({ name: 'Far', path: 'F:\\far.exe' }) }] }];
    const launched = await start(pages, {}, true);
    const { page } = launched;
    await itemButton(page, 'main.simple .cell[data-g="2"]', 0, 'edit');
    expect(await nameField(page).inputValue()).toBe('Far');
    await nameField(page).fill('Near');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[1].groups[0].slots[0].name).toBe('Near');
    expect((await storedLayout(page))[0].groups[0].slots[0].name).toBe('Browser');
    await closeLauncher(launched);
  });
});

describe('groups and pages', () => {
  test('adding and renaming groups; the last group cannot be deleted', async () => {
    const launched = await start(layout());
    const { page } = launched;
    await page.getByRole('button', { name: 'Group', exact: true }).click();
    expect(await page.locator('#editor-title').textContent()).toBe('Add group');
    await nameField(page).fill(' New ');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups.length).toBe(3);
    expect((await storedLayout(page))[0].groups[2]).toEqual({ name: 'New', slots: nine() });

    await page.locator('section[data-g="0"] .title').click();
    expect(await page.locator('#editor-title').textContent()).toBe('Edit group');
    expect(await nameField(page).inputValue()).toBe('Apps');
    await save(page).click();
    await expect.poll(async () => Object.keys((await storedLayout(page))[0].groups[0])).toEqual(['name', 'slots']);

    const one = layout();
    one[0].groups.pop();
    const single = await start(one);
    const trash = single.page.locator('section .trash');
    expect(await trash.isDisabled()).toBe(true);
    expect(await trash.getAttribute('title')).toBe('Each page needs at least one group');
    await single.page.locator('section .title').click();
    expect(await editorRemove(single.page).isDisabled()).toBe(true);
    expect(await editorRemove(single.page).getAttribute('title')).toBe('Each page needs at least one group');
    await closeLauncher(single);
    await closeLauncher(launched);
  });

  test('adding, renaming and removing pages with their refusals', async () => {
    const launched = await start(layout(), { storage: { 'tessarin.language': 'de' } });
    const { page } = launched;
    await page.locator('header nav button').last().click();
    await nameField(page).fill('Arbeit');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page)).length).toBe(2);
    expect((await storedLayout(page))[1]).toEqual({
      name: 'Arbeit',
      groups: [{ name: 'Favoriten', slots: nine(), defaultName: 'favorites' }],
    });
    expect(await page.locator('header nav button.chosen').textContent()).toContain('Arbeit');

    // An empty page that is not the only one can be removed, at once.
    await page.getByRole('button', { name: 'Seite bearbeiten' }).click();
    expect(await nameField(page).inputValue()).toBe('Arbeit');
    expect(await editorRemove(page).isDisabled()).toBe(false);
    await editorRemove(page).click();
    await expect.poll(async () => (await storedLayout(page)).length).toBe(1);
    expect(await openDialogCount(page)).toBe(0);
    expect(await page.locator('header nav button.chosen').textContent()).toContain('Startseite');

    // The only page, and a page that holds a shortcut, cannot be removed.
    await page.getByRole('button', { name: 'Seite bearbeiten' }).click();
    expect(await editorRemove(page).isDisabled()).toBe(true);
    expect(await editorRemove(page).getAttribute('title')).toBe(
      'Nur leere Seiten können entfernt werden. Mindestens eine Seite muss bleiben.',
    );
    await nameField(page).fill('Zuhause');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].name).toBe('Zuhause');
    expect(Object.keys((await storedLayout(page))[0])).toEqual(['name', 'groups']);
    await closeLauncher(launched);
  });

  test('a page holding a shortcut cannot be removed', async () => {
    const pages = [...layout(), { name: 'Two', groups: [{ name: 'G', slots: nine() }] }];
    const launched = await start(pages);
    const { page } = launched;
    await page.getByRole('button', { name: 'Edit page' }).click();
    expect(await editorRemove(page).isDisabled()).toBe(true);
    expect(await editorRemove(page).getAttribute('title')).toBe(
      'Only empty pages can be removed. Keep at least one page.',
    );
    await closeLauncher(launched);
  });
});

describe('removal', () => {
  test('confirmed removals of a shortcut and of groups', async () => {
    const launched = await start(layout());
    const { page } = launched;
    await itemButton(page, 'section[data-g="0"] .cell', 1, 'remove');
    expect(await page.locator('#remove-title').textContent()).toBe('Remove “A$&1” from Tessarin?');
    expect(await top(page).locator('p').allTextContents()).toEqual(['The original will stay on disk.']);
    await page.getByRole('button', { name: 'Cancel' }).click();
    await expect.poll(() => openDialogCount(page)).toBe(0);
    expect((await storedLayout(page))[0].groups[0].slots[1]).not.toBeNull();

    await itemButton(page, 'section[data-g="0"] .cell', 1, 'remove');
    await top(page).locator('button.danger').click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots[1]).toBeNull();
    expect((await storedLayout(page))[0].groups[0].slots).toHaveLength(9);

    await page.locator('section[data-g="1"] .trash').click();
    expect(await page.locator('#remove-title').textContent()).toBe('Delete the group “Empty”?');
    expect(await top(page).locator('p').count()).toBe(0);
    await page.keyboard.press('Escape');
    await expect.poll(() => openDialogCount(page)).toBe(0);
    await page.locator('section[data-g="0"] .trash').click();
    expect(await top(page).locator('p').allTextContents()).toEqual([
      'All shortcuts in this group will be removed from Tessarin. Files, apps and folders will stay on disk.',
    ]);
    await top(page).locator('button.danger').click();
    await expect.poll(async () => (await storedLayout(page))[0].groups.map((g: { name: string }) => g.name)).toEqual(['Empty']);
    await closeLauncher(launched);
  });

  test('"don\'t ask again" removes at once from then on, until confirmations are switched on again', async () => {
    const launched = await start(layout());
    const { page } = launched;
    await itemButton(page, '.cell', 0, 'edit');
    await editorRemove(page).click();
    await expect.poll(() => openDialogCount(page)).toBe(2);
    await top(page).locator('.dont-ask input').check();
    await top(page).locator('button.danger').click();
    await expect.poll(() => openDialogCount(page)).toBe(0);
    expect((await storedLayout(page))[0].groups[0].slots[0]).toBeNull();
    expect(await page.evaluate(() => localStorage.getItem('tessarin.skipRemovalConfirmation'))).toBe('1');

    await itemButton(page, '.cell', 0, 'remove');
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots[1]).toBeNull();
    expect(await openDialogCount(page)).toBe(0);

    await page.getByRole('button', { name: 'Confirm removals again' }).click();
    expect(await page.evaluate(() => localStorage.getItem('tessarin.skipRemovalConfirmation'))).toBeNull();
    await page.locator('section[data-g="1"] .trash').click();
    await expect.poll(() => openDialogCount(page)).toBe(1);
    await closeLauncher(launched);
  });

  test('with confirmations off from storage, a shortcut is removed without a dialog', async () => {
    const launched = await start(layout(), { storage: { 'tessarin.skipRemovalConfirmation': '1' } }, true);
    const { page } = launched;
    await itemButton(page, 'main.simple .cell', 0, 'remove');
    await expect.poll(async () => (await storedLayout(page))[0].groups[0].slots[0]).toBeNull();
    expect(await openDialogCount(page)).toBe(0);
    expect(await page.locator('main.simple .tile').count()).toBe(1);
    await closeLauncher(launched);
  });
});

describe('running programs', () => {
  const PROGRAMS = [
    { name: 'Zed', path: 'C:\\z\\zed.exe', background: false },
    { name: 'Арка', path: 'C:\\a\\arka.exe', background: true },
    { name: 'Alpha', path: 'C:\\b\\alpha.exe', background: false },
    { name: 'Alpha', path: 'C:\\a\\alpha.exe', background: false },
  ];

  test('only the latest query fills the list, and a pick fills the editor', async () => {
    const pending: Deferred<unknown>[] = [];
    const launched = await start(layout(), {
      handlers: {
        running_programs: () => {
          const answer = deferred<unknown>();
          pending.push(answer);
          return answer.promise;
        },
      },
    });
    const { page, host } = launched;
    const entries = () => page.locator('dialog[open] .program-list .window-choice');
    const listText = () => page.locator('dialog[open] .program-list p').textContent();
    await page.locator('section[data-g="1"] .cell[data-i="0"] .slot').click();
    await nameField(page).fill('typed');
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await expect.poll(() => pending.length).toBe(1);
    expect(await listText()).toBe('Finding apps…');
    // Closed before the answer: the answer is dropped.
    await page.keyboard.press('Escape');
    await expect.poll(() => openDialogCount(page)).toBe(1);
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await expect.poll(() => pending.length).toBe(2);
    pending[0].resolve(PROGRAMS.slice(0, 1));
    await page.waitForTimeout(100);
    expect(await entries().count()).toBe(0);
    expect(await listText()).toBe('Finding apps…');
    pending[1].resolve(PROGRAMS);
    await expect.poll(() => entries().count()).toBe(4);
    expect(await entries().evaluateAll((buttons) => buttons.map((b) => b.getAttribute('title')))).toEqual([
      'C:\\a\\arka.exe',
      'C:\\a\\alpha.exe',
      'C:\\b\\alpha.exe',
      'C:\\z\\zed.exe',
    ]);
    expect(await page.locator('dialog[open] .background-label').count()).toBe(1);
    await expect.poll(() => host.callsOf('icon').map((a) => a.path)).toContain('C:\\z\\zed.exe');

    // Enter picks the first match; the program's name replaces the typed one.
    await page.keyboard.type('zed');
    await expect.poll(() => entries().count()).toBe(1);
    await page.keyboard.press('Enter');
    await expect.poll(() => openDialogCount(page)).toBe(1);
    expect(await pathField(page).inputValue()).toBe('C:\\z\\zed.exe');
    expect(await nameField(page).inputValue()).toBe('Zed');
    expect(await page.evaluate(() => document.activeElement?.className)).toContain('name');

    // A failure of the latest query shows the error line; an empty search shows everything.
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await expect.poll(() => pending.length).toBe(3);
    pending[2].reject('@unavailable');
    await expect.poll(listText).toBe('Couldn’t list running apps.');
    await page.keyboard.type('nothing');
    expect(await listText()).toBe('Couldn’t list running apps.');
    await closeLauncher(launched);
  });

  test('an answer that arrives after the list was closed is dropped', async () => {
    const answer = deferred<unknown>();
    const launched = await start(layout(), { handlers: { running_programs: () => answer.promise } });
    const { page, host } = launched;
    await page.getByRole('button', { name: 'Add shortcut' }).first().click();
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await waitForCall(host, 'running_programs');
    await page.keyboard.press('Escape');
    await expect.poll(() => openDialogCount(page)).toBe(1);
    answer.resolve(PROGRAMS);
    await page.waitForTimeout(150);
    expect(await page.locator('dialog.programs .window-choice').count()).toBe(0);
    expect(host.callsOf('icon').map((args) => args.path)).not.toContain('C:\\z\\zed.exe');
    await closeLauncher(launched);
  });

  test('a picked program name longer than typing allows can be saved after an edit', async () => {
    const long = `Contoso ${'Enterprise '.repeat(9)}Suite`; // 113 characters
    const launched = await start(layout(), {
      handlers: { running_programs: () => [{ name: long, path: 'C:\\c\\suite.exe', background: false }] },
    });
    const { page } = launched;
    await page.locator('section[data-g="1"] .cell[data-i="0"] .slot').click();
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await page.locator('dialog[open] .window-choice').click();
    await expect.poll(() => nameField(page).inputValue()).toBe(long);
    await nameField(page).press('End');
    await nameField(page).press('Backspace');
    await save(page).click();
    await expect.poll(async () => (await storedLayout(page))[0].groups[1].slots[0]?.name).toBe(long.slice(0, -1));
    await closeLauncher(launched);
  });

  test('a click on an entry picks it', async () => {
    const launched = await start(layout(), { handlers: { running_programs: () => PROGRAMS } });
    const { page } = launched;
    await page.getByRole('button', { name: 'Add shortcut' }).first().click();
    await page.getByRole('button', { name: 'Choose from running apps' }).click();
    await page.locator('dialog[open] .window-choice').nth(2).click();
    expect(await pathField(page).inputValue()).toBe('C:\\b\\alpha.exe');
    await page.keyboard.press('Escape');
    await expect.poll(() => openDialogCount(page)).toBe(0);
    expect(await waitForCall(launched.host, 'running_programs')).toHaveLength(1);
    await closeLauncher(launched);
  });
});
