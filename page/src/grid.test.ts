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
])('$n shortcuts at $w × $h: $columns columns, $rows rows', ({ n, w, h, columns, rows }) => {
  expect(simpleGrid(n, w, h)).toEqual({ columns, rows });
});

