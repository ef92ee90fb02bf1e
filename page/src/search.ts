// The grouped view's search over the names of all pages' shortcuts (paths are not searched).
import type { Page, Shortcut } from './layout';

export interface SearchResult {
  item: Shortcut;
  group: string;
  page: string;
}

/** query: already lower-cased and trimmed; an empty query finds nothing. */
export function searchLayout(pages: Page[], query: string): SearchResult[] {
  const results: SearchResult[] = [];
  if (query === '') return results;
  for (const page of pages) {
    for (const group of page.groups) {
      for (const item of group.slots) {
        if (item && item.name.toLowerCase().includes(query)) {
          results.push({ item, group: group.name, page: page.name });
        }
      }
    }
  }
  return results;
}
