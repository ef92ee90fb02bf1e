import { defineConfig } from 'vitest/config';

// Page benchmarks: figures printed straight to the terminal (run `npm run build` first).
export default defineConfig({
  test: {
    include: ['bench/*.perf.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 30_000,
    disableConsoleIntercept: true,
    fileParallelism: false,
  },
});
