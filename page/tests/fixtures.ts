// Layouts and host answers shared by the browser tests.
import type { Page } from '../src/layout';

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
