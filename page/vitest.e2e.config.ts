import { defineConfig } from 'vitest/config';

// Browser tests: each file drives Debian's Chromium against the built page (run `npm run build`
// first; scripts/test does).
export default defineConfig({
  test: {
    include: ['tests/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 30_000,
    hookTimeout: 30_000,
    maxWorkers: 3,
    // Answers arrive through a real browser and HTTP routing; allow for a busy machine.
    expect: { poll: { timeout: 5000 } },
  },
});
