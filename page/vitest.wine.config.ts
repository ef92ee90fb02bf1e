import { defineConfig } from 'vitest/config';

// Tests of Tessarin.exe itself under Wine, with the page in Chromium; run inside
// scripts/wine-harness (scripts/test does). One file at a time: each starts Wine programs.
export default defineConfig({
  test: {
    include: ['tests/wine/**/*.wine.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    expect: { poll: { timeout: 15_000 } },
  },
});
