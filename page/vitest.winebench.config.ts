import { defineConfig } from 'vitest/config';

// Figures of Tessarin.exe under Wine, printed straight to the terminal; run inside
// scripts/wine-harness (scripts/bench does).
export default defineConfig({
  test: {
    include: ['tests/wine/**/*.winebench.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 120_000,
    disableConsoleIntercept: true,
    fileParallelism: false,
  },
});
