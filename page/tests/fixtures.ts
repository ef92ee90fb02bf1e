// Layouts, host answers and storage helpers shared by the browser tests.
import type { Browser, Page as BrowserPage } from 'playwright-core';
import type { Page } from '../src/layout';
import { startLauncher, type HostOptions, type Launched } from './harness';

/** A 1 × 1 PNG in mint, as the host's icon answers look. */
export const MINT_ICON =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwAFfgJ/ay2MOgAAAABJRU5ErkJggg==';

export const pathOf = (name: string) => `C:\\Program Files\\${name}\\${name.replace(/ /g, '')}.exe`;

const program = (name: string, reuse?: boolean) => ({
  name,
  path: pathOf(name),
  ...(reuse === undefined ? {} : { reuse }),
});

/** Two pages: 10 shortcuts on the first (two groups), 2 on the second. */
export function twoPageLayout(): Page[] {
  return [
    {
      name: 'Home',
      defaultName: 'home',
      groups: [
        {
          name: 'Apps',
          slots: [
            program('Browser'),
            program('Mail'),
            program('Code Editor', true),
            program('Terminal', false),
            null,
            program('Music Player With A Very Long Name That Does Not Fit'),
            program('Calculator'),
            null,
            null,
          ],
          defaultName: 'apps',
        },
        {
          name: 'Folders',
          slots: [
            { name: 'Projects', path: 'D:\\Projects' },
            { name: 'Downloads', path: 'C:\\Users\\me\\Downloads' },
            { name: 'Notes', path: 'D:\\Notes\\todo.txt' },
            { name: 'Photos', path: 'D:\\Photos' },
            null,
            null,
            null,
            null,
            null,
          ],
          defaultName: 'folders',
        },
      ],
    },
    {
      name: 'Work',
      groups: [
        {
          name: 'Tools',
          slots: [program('Spreadsheet'), null, program('Chat'), null, null, null, null, null, null],
        },
      ],
    },
  ];
}

export function manyShortcuts(count: number): Page[] {
  const slots = Array.from({ length: count }, (_, i) => ({ name: `App ${i + 1}`, path: `C:\\Apps\\app${i + 1}.exe` }));
  return [{ name: 'Home', groups: [{ name: 'Apps', slots }] }];
}

const LAYOUT_KEY = 'tessarin.layout.v1';

/**
 * Opens the page with `layout` stored, in simple mode or grouped when `simple` says so (else as
 * the page decides), and waits for the end of its start-up.
 */
export function startWithLayout(
  browser: Browser,
  layout: unknown,
  options: HostOptions = {},
  simple?: boolean,
): Promise<Launched> {
  return startLauncher(browser, options, {
    [LAYOUT_KEY]: JSON.stringify(layout),
    ...(simple === undefined ? {} : { 'tessarin.simpleMode': simple ? '1' : '0' }),
  });
}

/** The page's stored value under `key`; null when there is none. */
export function storedItem(page: BrowserPage, key: string): Promise<string | null> {
  return page.evaluate((name) => localStorage.getItem(name), key);
}

/** The stored layout, parsed; null when there is none. */
export async function storedLayout(page: BrowserPage) {
  return JSON.parse((await storedItem(page, LAYOUT_KEY)) ?? 'null');
}
