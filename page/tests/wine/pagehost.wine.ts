// Which page host Tessarin.exe chooses under Wine, where no WebView2 runtime exists: without a
// loader that loads, with Microsoft's loader and no runtime, and with TESSARIN_PAGE_HOST set to
// "loopback". Each time one line on the standard error stream says why, and the page loads
// through the loopback web view.
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { PageBrowser, TessarinHost } from './host';
import { BUILD, Prefix } from './wine';

const LOADER = 'WebView2Loader-1.0.2903.40.dll';
const SDK_LOADER = join(BUILD, 'webview2-sdk', 'x64', 'WebView2Loader.dll');
const LINE = 'Tessarin: showing the page in the loopback web view: ';

let prefix: Prefix | undefined;
let host: TessarinHost | undefined;
let browser: PageBrowser | undefined;

afterEach(async () => {
  await browser?.close().catch(() => {});
  if (host?.running) await host.quit();
  await prefix?.dispose();
  [prefix, host, browser] = [undefined, undefined, undefined];
});

function dataFolder(of: Prefix): string {
  return of.userPath('AppData/Local/com.calvidore.tessarin');
}

const cases: {
  name: string;
  env: Record<string, string>;
  prepare?: (data: string) => void;
  reason: RegExp;
  loaderWritten: boolean;
}[] = [
  {
    name: 'without a loader that loads',
    env: {},
    // A file where the loader's folder belongs: the loader cannot be written out.
    prepare: (data) => writeFileSync(join(data, 'WebView2Loader'), 'in the way'),
    reason: /^no WebView2 loader: cannot create /,
    loaderWritten: false,
  },
  {
    name: "with Microsoft's loader and no runtime",
    env: {},
    reason: /^no WebView2 runtime \(0x80070002\)$/,
    loaderWritten: true,
  },
  {
    name: 'with TESSARIN_PAGE_HOST=loopback',
    env: { TESSARIN_PAGE_HOST: 'loopback' },
    reason: /^TESSARIN_PAGE_HOST=loopback$/,
    loaderWritten: false,
  },
];

for (const each of cases) {
  test(`${each.name}: the loopback web view shows the page, one line says why`, async () => {
    prefix = await Prefix.fresh();
    const data = dataFolder(prefix);
    mkdirSync(data, { recursive: true });
    each.prepare?.(data);
    host = await TessarinHost.start(prefix, { env: each.env });
    browser = await PageBrowser.open(host, join(prefix.dir, 'profile'), {});
    await expect.poll(() => browser!.callsOf('ready').length).toBe(1);

    const lines = host.log().split(/\r?\n/).filter((line) => line.startsWith(LINE));
    expect(lines).toHaveLength(1);
    expect(lines[0].slice(LINE.length)).toMatch(each.reason);

    const loader = join(data, 'WebView2Loader', LOADER);
    expect(existsSync(loader)).toBe(each.loaderWritten);
    if (each.loaderWritten) {
      expect(readFileSync(loader).equals(readFileSync(SDK_LOADER))).toBe(true);
      expect(statSync(join(data, 'WebView2Loader', 'WebView2Loader-1.0.2903.40.LICENSE.txt')).size).toBe(1487);
    }
  });
}
