// Prints the size of the built script and stylesheet, and how long the page takes to show 500
// shortcuts in Chromium, each against the same markup built bare in the same browser: the view
// switch to either view and typing one letter that matches every shortcut, each to the next
// painted frame. The two sides alternate round by round; the figures are medians.
import { readdir, readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { ORIGIN, closeLauncher, launchBrowser, openLauncher, waitForStart } from '../tests/harness';

const ASSETS = fileURLToPath(new URL('../dist/assets/', import.meta.url));
const SHORTCUTS = 500;
const ROUNDS = 11;

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser.close();
});

const kib = (bytes: number) => `${(bytes / 1024).toFixed(1)} KiB`;

test('asset sizes', async () => {
  const files = (await readdir(ASSETS)).filter((name) => /\.(js|css)$/.test(name)).sort();
  expect(files.length).toBe(2);
  for (const name of files) {
    const bytes = await readFile(`${ASSETS}${name}`);
    const gzip = gzipSync(bytes, { level: 9 }).length;
    const brotli = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
    console.log(
      `${name.endsWith('.js') ? 'script    ' : 'stylesheet'} ${kib(bytes.length).padStart(10)} raw` +
        `  ${kib(gzip).padStart(9)} gzip  ${kib(brotli).padStart(9)} brotli`,
    );
  }
});

const median = (runs: number[]) => [...runs].sort((a, b) => a - b)[Math.floor(runs.length / 2)];

interface Timing {
  /** From the call to the next painted frame, in the page's own clock. */
  wall: number;
  /** Processor time that the renderer's main thread spent meanwhile. */
  cpu: number;
}

function report(figure: string, page: Timing[], bare: Timing[]): void {
  const line = (kind: keyof Timing) => {
    const [p, b] = [median(page.map((t) => t[kind])), median(bare.map((t) => t[kind]))];
    return `${p.toFixed(1).padStart(7)} ms, bare markup ${b.toFixed(1).padStart(7)} ms, ratio ${(p / b).toFixed(2)}`;
  };
  console.log(`${figure} (medians of ${page.length} alternating rounds)`);
  console.log(`    to the painted frame ${line('wall')}`);
  console.log(`    main thread CPU time ${line('cpu')}`);
}

// Each side installs the same three steps as `window.bench`. Wall time follows the machine's
// load; the processor time of the renderer's main thread much less, so both are printed.
type Step = 'show' | 'search' | 'clear';
interface BenchSteps {
  show(view: 'simple' | 'grouped'): void;
  search(letter: string): void;
  clear(): void;
}

const sessions = new WeakMap<Page, CDPSession>();

async function threadTime(page: Page): Promise<number> {
  let session = sessions.get(page);
  if (!session) {
    session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    sessions.set(page, session);
  }
  const { metrics } = await session.send('Performance.getMetrics');
  return (metrics.find((metric) => metric.name === 'ThreadTime')?.value ?? NaN) * 1000;
}

async function timed(page: Page, step: Step, argument = ''): Promise<Timing> {
  await page.bringToFront();
  await page.evaluate(() => new Promise((resume) => requestAnimationFrame(() => setTimeout(resume))));
  const before = await threadTime(page);
  const wall = await page.evaluate(
    async ([step, argument]) => {
      const frame = () => new Promise((resume) => requestAnimationFrame(() => setTimeout(resume)));
      const steps = (window as unknown as { bench: BenchSteps }).bench;
      const started = performance.now();
      (steps[step as Step] as (argument: string) => void)(argument);
      await frame();
      return performance.now() - started;
    },
    [step, argument],
  );
  return { wall, cpu: (await threadTime(page)) - before };
}

test(`render ${SHORTCUTS} shortcuts against their bare markup`, async () => {
  // One page of ten groups of 50, so that the grouped view draws all of them too; every name
  // holds the letter "p".
  const groups = Array.from({ length: 10 }, (_, g) => ({
    name: `Group ${g + 1}`,
    slots: Array.from({ length: SHORTCUTS / 10 }, (_, i) => ({
      name: `Program ${g * 50 + i + 1}`,
      path: `C:\\Programs\\program${g * 50 + i + 1}.exe`,
    })),
  }));
  const launched = await openLauncher(browser, {
    storage: { 'tessarin.layout.v1': JSON.stringify([{ name: 'Home', groups }]) },
  });
  await waitForStart(launched.host);
  const { page } = launched;
  await page.evaluate(() => {
    const type = (letter: string) => {
      const input = document.querySelector<HTMLInputElement>('.search input')!;
      input.value = letter;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const steps: BenchSteps = {
      show(view) {
        if ((document.querySelector('main.simple') ? 'simple' : 'grouped') === view) return;
        document.querySelector<HTMLButtonElement>('.quick-tools button')!.click();
      },
      search: type,
      clear: () => type(''),
    };
    Object.assign(window, { bench: steps });
  });
  const count = (selector: string) =>
    page.evaluate((selector) => document.querySelectorAll(selector).length, selector);
  const markupOf = (target: Page, selector: string) =>
    target.evaluate(
      (selector) => [...document.querySelectorAll(selector)].map((e) => e.outerHTML).join(''),
      selector,
    );

  // The markup that the page builds, taken from the page itself.
  const VIEW = '#app > header, #app > main, #app > footer';
  const simple = await markupOf(page, VIEW);
  await timed(page, 'show', 'grouped');
  const grouped = await markupOf(page, VIEW);
  const app = await markupOf(page, '#app');
  const board = await markupOf(page, '.board');
  await timed(page, 'search', 'p');
  expect(await count('.results > button')).toBe(SHORTCUTS);
  const results = await markupOf(page, '.results');
  const result = await markupOf(page, '.results > button:first-child');
  await timed(page, 'clear');

  // The bare side: the page's own document and stylesheet without its script, each view set by
  // outerHTML, and the search a plain filter over the names that builds the same result buttons.
  const bare = await launched.context.newPage();
  await bare.route('**/*.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await bare.goto(`${ORIGIN}/index.html`);
  const entries = groups.flatMap((group) =>
    group.slots.map((slot) => ({ name: slot.name, where: `Home · ${group.name}` })),
  );
  await bare.evaluate(
    ({ app, simple, grouped, board, result, entries }) => {
      const [name, where] = ['Program 1', 'Home · Group 1'];
      const atName = result.indexOf(`${name} <small>`);
      const atWhere = result.indexOf(where);
      const pieces = [
        result.slice(0, atName),
        result.slice(atName + name.length, atWhere),
        result.slice(atWhere + where.length),
      ];
      const root = document.getElementById('app')!;
      root.outerHTML = app;
      const steps: BenchSteps = {
        show(view) {
          const parts = document.querySelectorAll('#app > header, #app > main, #app > footer');
          parts.forEach((part, index) => {
            if (index > 0) part.remove();
          });
          parts[0].outerHTML = view === 'simple' ? simple : grouped;
        },
        search(letter) {
          let html = '<div class="results">';
          for (const entry of entries) {
            if (entry.name.toLowerCase().includes(letter)) {
              html += pieces[0] + entry.name + pieces[1] + entry.where + pieces[2];
            }
          }
          document.querySelector('.board')!.outerHTML = `${html}</div>`;
        },
        clear() {
          document.querySelector('.results')!.outerHTML = board;
        },
      };
      Object.assign(window, { bench: steps });
    },
    { app, simple, grouped, board, result, entries },
  );
  // The bare search builds exactly what the page builds.
  await timed(bare, 'search', 'p');
  const strip = (html: string) => html.replaceAll('<!---->', '');
  const same = strip(await markupOf(bare, '.results')) === strip(results);
  expect(same, 'the bare search builds the markup of the page').toBe(true);
  await timed(bare, 'clear');

  const runs: Record<string, Timing[]> = {};
  const record = (name: string, timing: Timing) => (runs[name] ??= []).push(timing);
  for (let round = 0; round < ROUNDS; round += 1) {
    // Both sides show the grouped view with an empty search here.
    record('search page', await timed(page, 'search', 'p'));
    record('search bare', await timed(bare, 'search', 'p'));
    await timed(page, 'clear');
    await timed(bare, 'clear');
    record('simple page', await timed(page, 'show', 'simple'));
    record('simple bare', await timed(bare, 'show', 'simple'));
    record('grouped page', await timed(page, 'show', 'grouped'));
    record('grouped bare', await timed(bare, 'show', 'grouped'));
    if ((await count('.slot:not(.empty)')) !== SHORTCUTS) throw new Error('shortcuts went missing');
  }
  report(`view switch to simple, ${SHORTCUTS} shortcuts`, runs['simple page'], runs['simple bare']);
  report(`view switch to grouped, ${SHORTCUTS} shortcuts`, runs['grouped page'], runs['grouped bare']);
  report(`typing one letter matching all ${SHORTCUTS}`, runs['search page'], runs['search bare']);
  await bare.close();
  await closeLauncher(launched);
});
