// Prints the size of the built script and stylesheet and how long each view takes to render
// 500 shortcuts in Chromium (view switch to the next painted frame, median of several runs).
import { readdir, readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { closeLauncher, launchBrowser, openLauncher, waitForStart } from '../tests/harness';

const ASSETS = fileURLToPath(new URL('../dist/assets/', import.meta.url));
const SHORTCUTS = 500;
const ROUNDS = 9;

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

test(`render ${SHORTCUTS} shortcuts`, async () => {
  // One page of ten groups of 50, so that the grouped view draws all of them too.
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
  const timings = await launched.page.evaluate(async (rounds) => {
    const toggle = document.querySelector<HTMLButtonElement>('.quick-tools button')!;
    const frame = () => new Promise((resume) => requestAnimationFrame(() => setTimeout(resume)));
    const result: Record<string, number[]> = { simple: [], grouped: [] };
    for (let round = 0; round < rounds * 2; round += 1) {
      const started = performance.now();
      toggle.click();
      await frame();
      const view = document.querySelector('main.simple') ? 'simple' : 'grouped';
      const items = document.querySelectorAll(view === 'simple' ? '.tile' : '.slot:not(.empty)');
      if (items.length !== 500) throw new Error(`${view} view shows ${items.length} items`);
      result[view].push(performance.now() - started);
    }
    return result;
  }, ROUNDS);
  for (const [view, runs] of Object.entries(timings)) {
    const sorted = [...runs].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(
      `${view.padEnd(8)} view: ${SHORTCUTS} shortcuts rendered in ${median.toFixed(1)} ms` +
        ` (median of ${runs.length}, best ${sorted[0].toFixed(1)} ms)`,
    );
  }
  await closeLauncher(launched);
});
