// A pointer drag of a tile, a slot or a group, from the button press to its release.
export interface DragState {
  /** Simple view: the tile's index in allItems; grouped view: the source group. */
  g: number;
  /** Grouped view: the source slot; -1 for a group drag and in the simple view. */
  i: number;
  x: number;
  y: number;
  active: boolean;
  /** data-g under the pointer, -1 for none. */
  to: number;
  /** data-i under the pointer, -1 for none. */
  slot: number;
  cancelled: boolean;
}
