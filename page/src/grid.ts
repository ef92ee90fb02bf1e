// The simple view's grid follows the window's shape; tiles are never measured.

export interface GridSize {
  columns: number;
  rows: number;
}

const MIN_TILE_WIDTH = 136;

export function simpleGrid(count: number, width: number, height: number): GridSize {
  const byShape = Math.floor(Math.sqrt((count * width) / height) + 0.5);
  const byWidth = Math.floor((0.9 * width) / Math.max(MIN_TILE_WIDTH, 0.22 * height));
  const columns = Math.max(1, Math.min(count, byShape, byWidth));
  return { columns, rows: Math.max(1, Math.ceil(count / columns)) };
}
