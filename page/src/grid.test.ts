import { expect, test } from 'vitest';
import { simpleGrid } from './grid';

test.each([
  { n: 0, w: 1920, h: 1080, columns: 1, rows: 1 },
  { n: 1, w: 1920, h: 1080, columns: 1, rows: 1 },
  { n: 12, w: 1920, h: 1080, columns: 5, rows: 3 },
  { n: 40, w: 1920, h: 1080, columns: 7, rows: 6 },
  { n: 20, w: 800, h: 600, columns: 5, rows: 4 },
  { n: 12, w: 1080, h: 1920, columns: 2, rows: 6 },
  { n: 3, w: 1920, h: 1080, columns: 2, rows: 2 },
  { n: 500, w: 1920, h: 1080, columns: 7, rows: 72 },
  { n: 5, w: 300, h: 1000, columns: 1, rows: 5 },
  // sqrt(5 × 1250 / 1000) is 2.5 exactly: a half goes up.
  { n: 5, w: 1250, h: 1000, columns: 3, rows: 2 },
  // sqrt(6 × 1017 / 1000) is just under 2.5: it stays 2.
  { n: 6, w: 1017, h: 1000, columns: 2, rows: 3 },
  // Low windows: a tile is at least 136 px wide (0.9 × 1360 / 136 is 9 exactly; 0.9 × 1500 / 136 is just under 10).
  { n: 100, w: 1360, h: 500, columns: 9, rows: 12 },
  { n: 100, w: 1500, h: 500, columns: 9, rows: 12 },
  // Otherwise 22 % of the height, within 90 % of the width: 0.9 × 2050 / 237.6 is 7.8.
  { n: 100, w: 2050, h: 1080, columns: 7, rows: 15 },
])('$n shortcuts at $w × $h: $columns columns, $rows rows', ({ n, w, h, columns, rows }) => {
  expect(simpleGrid(n, w, h)).toEqual({ columns, rows });
});

