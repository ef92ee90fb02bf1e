// The stylesheet's rules where they meet each other: drop targets, dialogs, the toast, texts.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { LANGUAGE_NAMES } from '../src/messages';
import { closeLauncher, failsWith, startLauncher, useBrowser, type HostOptions, type Launched } from './harness';
import { startWithLayout, twoPageLayout } from './fixtures';

const browser = useBrowser();

async function start(grouped: boolean, options: HostOptions = {}): Promise<Launched> {
  return startWithLayout(browser(), twoPageLayout(), options, !grouped);
}

async function center(target: Locator): Promise<{ x: number; y: number }> {
  const box = await target.boundingBox();
  if (!box) throw new Error('the element is not shown');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** The colour of one pixel of the page as shown, read back from a screenshot. */
async function pixelAt(launched: Launched, x: number, y: number): Promise<number[]> {
  const shot = await launched.page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  const reader = await launched.context.newPage();
  const colour = await reader.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const context = document.createElement('canvas').getContext('2d')!;
    context.drawImage(image, 0, 0);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, `data:image/png;base64,${shot.toString('base64')}`);
  await reader.close();
  return colour;
}

/** The top edges of the open dialog and of the element `inside` it. */
async function tops(page: Page, inside: string): Promise<number[]> {
  return page.locator('dialog[open]').evaluate(
    (dialog, selector) => [dialog, dialog.querySelector(selector)!].map((e) => e.getBoundingClientRect().top),
    inside,
  );
}

describe('drop targets', () => {
  test.each([
    { view: 'simple', source: 'main.simple .tile', target: 'main.simple .cell', index: 2 },
    { view: 'grouped', source: '.board section .slot:not(.empty)', target: '.board section .cell', index: 1 },
  ])('$view view: the target under the pointer is painted once', async ({ view, source, target, index }) => {
    const launched = await start(view === 'grouped');
    const { page } = launched;
    const from = await center(page.locator(source).first());
    const to = await center(page.locator(target).nth(index));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    const cell = page.locator(target).nth(index);
    await expect.poll(() => cell.evaluate((e) => e.matches('.target') || e.querySelector('.target') !== null)).toBe(true);
    // Every element of the hovered cell that shows a drop colour or an outline.
    const painted = await cell.evaluate((root) =>
      [root, ...root.querySelectorAll('*')]
        .filter((e) => {
          const style = getComputedStyle(e);
          return style.outlineStyle !== 'none' || style.backgroundColor === 'rgba(112, 249, 212, 0.14)';
        })
        .map((e) => e.className),
    );
    expect(painted).toHaveLength(1);
    expect(painted[0]).toContain('target');
    await page.mouse.up();
    await closeLauncher(launched);
  });
});

describe('dialogs', () => {
  test('every dialog title has the same style, the removal title included', async () => {
    const launched = await start(true);
    const { page } = launched;
    const titleStyle = () =>
      page.locator('dialog[open] h2').evaluate((h) => {
        const style = getComputedStyle(h);
        return [style.fontSize, style.fontWeight, style.marginTop, style.marginBottom];
      });
    const styles: string[][] = [];
    await page.locator('.quick-tools button').nth(2).click();
    styles.push(await titleStyle());
    await page.keyboard.press('Escape');
    await page.locator('.tools .add').click();
    styles.push(await titleStyle());
    await page.keyboard.press('Escape');
    await page.locator('.board section .trash').last().click();
    styles.push(await titleStyle());
    expect(styles).toEqual([
      ['21px', '600', '0px', '0px'],
      ['21px', '600', '0px', '0px'],
      ['21px', '600', '0px', '0px'],
    ]);
    await closeLauncher(launched);
  });

  test('the program list search field is plain inside its bordered box', async () => {
    const launched = await start(true);
    const { page } = launched;
    await page.locator('.quick-tools button').nth(1).click();
    await page.locator('dialog[open] .choose-running').click();
    const look = (selector: string) =>
      page.locator(`dialog.programs[open] ${selector}`).evaluate((e) => {
        const style = getComputedStyle(e);
        return [style.borderTopWidth, style.marginTop, style.backgroundColor];
      });
    expect(await look('.search')).toEqual(['1px', '16px', 'rgba(7, 16, 31, 0.314)']);
    expect(await look('.search input')).toEqual(['0px', '0px', 'rgba(0, 0, 0, 0)']);
    await closeLauncher(launched);
  });

  test.each([
    {
      dialog: 'the editor, when its click-mode row appears',
      open: (page: Page) => page.locator('.quick-tools button').nth(1).click(),
      field: 'input.name',
      grow: (page: Page) => page.locator('dialog[open] input.path').fill('C:\\Tools\\tool.exe'),
    },
    {
      dialog: 'the settings, when the error line appears',
      open: (page: Page) => page.locator('.quick-tools button').nth(2).click(),
      field: 'input.hotkey',
      grow: async (page: Page) => {
        await page.locator('dialog[open] input.hotkey').focus();
        await page.keyboard.press('a');
        await page.locator('dialog[open] .settings-error').waitFor();
      },
    },
  ])('$dialog, keeps its top edge and its fields in place', async ({ open, field, grow }) => {
    const launched = await start(true);
    const { page } = launched;
    await open(page);
    const before = await tops(page, field);
    const height = await page.locator('dialog[open]').evaluate((d) => d.getBoundingClientRect().height);
    await grow(page);
    await expect.poll(() => page.locator('dialog[open]').evaluate((d) => d.getBoundingClientRect().height)).toBeGreaterThan(height);
    expect(await tops(page, field)).toEqual(before);
    await closeLauncher(launched);
  });

  test('a toast shown before a dialog opens stays above its backdrop', async () => {
    const launched = await start(true, { handlers: { launch: failsWith('@missing') } });
    const { page } = launched;
    await page.locator('.board section .slot:not(.empty)').first().click();
    const toast = page.locator('[role=alert]');
    await toast.waitFor();
    await page.locator('.quick-tools button').nth(2).click();
    await page.locator('dialog[open]').waitFor();
    // The rest of the page is inert under a modal dialog, so the check is by the colour shown
    // at the toast's edge (inside its padding, away from the text).
    const box = (await toast.boundingBox())!;
    await expect.poll(() => pixelAt(launched, box.x + 4, box.y + box.height / 2)).toEqual([0x58, 0x2d, 0x42]);
    await closeLauncher(launched);
  });
});

describe('texts', () => {
  test.each(LANGUAGE_NAMES.map(([code]) => code))('%s: the path placeholder fits its field', async (code) => {
    const launched = await startLauncher(browser(), { storage: { 'tessarin.language': code } }, {
      'tessarin.layout.v1': JSON.stringify(twoPageLayout()),
    });
    const { page } = launched;
    await page.locator('.quick-tools button').nth(1).click();
    const [text, room] = await page.locator('dialog[open] input.path').evaluate((input) => {
      const field = input as HTMLInputElement;
      const style = getComputedStyle(field);
      const context = document.createElement('canvas').getContext('2d')!;
      context.font = style.font;
      const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return [context.measureText(field.placeholder).width, room];
    });
    expect(text).toBeLessThanOrEqual(room);
    await closeLauncher(launched);
  });

  test('the language list names each language in its own language', async () => {
    const launched = await start(true);
    const { page } = launched;
    await page.locator('.quick-tools button').nth(2).click();
    const options = await page.locator('dialog[open] select option').evaluateAll((all) =>
      all.map((o) => [(o as HTMLOptionElement).value, o.textContent, o.getAttribute('lang')]),
    );
    expect(options).toEqual(
      [
        ['en', 'English'], ['ru', 'Русский'], ['de', 'Deutsch'], ['es', 'Español'], ['fr', 'Français'],
        ['it', 'Italiano'], ['nl', 'Nederlands'], ['pl', 'Polski'], ['pt', 'Português (Brasil)'],
        ['cs', 'Čeština'], ['tr', 'Türkçe'], ['uk', 'Українська'], ['ja', '日本語'], ['ko', '한국어'],
        ['zh', '简体中文'],
      ].map(([code, name]) => [code, name, code]),
    );
    await closeLauncher(launched);
  });

  // Chinese, Japanese and Korean are drawn by a CJK face, in the forms of the text's language.
  test.each([
    ['ja', 'Noto Sans CJK JP'],
    ['ko', 'Noto Sans CJK KR'],
    ['zh', 'Noto Sans CJK SC'],
  ])('%s: the page and the language list are drawn with %s', async (code, face) => {
    const launched = await startLauncher(browser(), { storage: { 'tessarin.language': code } }, {
      'tessarin.layout.v1': JSON.stringify(twoPageLayout()),
      'tessarin.simpleMode': '0',
    });
    const { page } = launched;
    await page.locator('.quick-tools button').nth(2).click();
    // A list box draws its options in the page, where their fonts can be asked for.
    await page.locator('dialog[open] select').evaluate((select) => ((select as HTMLSelectElement).size = 15));
    const session = await launched.context.newCDPSession(page);
    await session.send('DOM.enable');
    await session.send('CSS.enable');
    const { root } = await session.send('DOM.getDocument', { depth: -1 });
    const facesOf = async (selector: string) => {
      const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector });
      const { fonts } = await session.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts.map((font) => font.familyName);
    };
    expect(await facesOf('.board .heading .title')).toEqual([face]);
    expect(await facesOf('header nav button.chosen')).toEqual([face]);
    expect(await facesOf('dialog[open] h2')).toEqual([face]);
    expect(await facesOf('option[lang=ja]')).toEqual(['Noto Sans CJK JP']);
    expect(await facesOf('option[lang=ko]')).toEqual(['Noto Sans CJK KR']);
    expect(await facesOf('option[lang=zh]')).toEqual(['Noto Sans CJK SC']);
    await closeLauncher(launched);
  });
});
