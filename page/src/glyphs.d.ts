// The shape data that each line icon's component module exports beside the component.
declare module '@lucide-glyphs/*.svelte' {
  export const __iconData: { node: [string, Record<string, string | number>][] };
}
