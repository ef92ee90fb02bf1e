// Draws the page's line glyphs as static markup at build time: `<svg data-glyph="file" width="30"
// height="30"></svg>` in a component becomes the icon's whole SVG, its shapes taken from the line
// icon package. A view that repeats a glyph per item then clones it with the item's template,
// with no work of its own at run time.
import { readFileSync } from 'node:fs';

const ICONS = new URL('./node_modules/@lucide/svelte/dist/icons/', import.meta.url);
const GLYPH = /<svg data-glyph="([a-z0-9-]+)"([^>]*)><\/svg>/g;
const SVG_ATTRIBUTES =
  'xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor"' +
  ' stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"';

const escapeAttribute = (value) =>
  String(value).replaceAll('&', '&amp;').replaceAll('"', '&quot;').replaceAll('<', '&lt;');

/** The icon's shapes as markup, read from the shape data its component module exports. */
function shapesOf(name) {
  const source = readFileSync(new URL(`${name}.svelte`, ICONS), 'utf8');
  const data = /export const __iconData = (\{.*\});/.exec(source);
  if (!data) throw new Error(`no shape data in the line icon "${name}"`);
  return JSON.parse(data[1])
    .node.map(([tag, attributes]) => {
      const list = Object.entries(attributes)
        .map(([key, value]) => ` ${key}="${escapeAttribute(value)}"`)
        .join('');
      return `<${tag}${list}></${tag}>`;
    })
    .join('');
}

/** A Svelte markup preprocessor that fills every `data-glyph` SVG. */
export function inlineGlyphs() {
  const cache = new Map();
  const markupOf = (name) => {
    if (!cache.has(name)) cache.set(name, shapesOf(name));
    return cache.get(name);
  };
  return {
    name: 'inline-glyphs',
    markup({ content }) {
      if (!content.includes('data-glyph')) return;
      return {
        code: content.replace(
          GLYPH,
          (_, name, attributes) => `<svg ${SVG_ATTRIBUTES}${attributes}>${markupOf(name)}</svg>`,
        ),
      };
    },
  };
}
