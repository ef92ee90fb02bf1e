import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';
import { inlineGlyphs } from './glyphs.js';

export default { preprocess: [inlineGlyphs(), vitePreprocess()] };
