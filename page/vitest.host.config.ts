import { defineConfig } from 'vitest/config';

// The page served by Tessarin.exe itself, running under Wine, in Debian's Chromium. Run inside
// scripts/wine-harness after the Windows build (scripts/test does).
export default defineConfig({
  test: {
    include: ['tests/host/**/*.host.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
