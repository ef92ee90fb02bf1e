// The page's settings and layout in the web view's local storage. Every value is a string.

export const STORAGE_KEYS = {
  layout: 'tessarin.layout.v1',
  hotkey: 'tessarin.hotkey',
  language: 'tessarin.language',
  reuseWindows: 'tessarin.reuseWindows',
  simpleMode: 'tessarin.simpleMode',
  skipRemovalConfirmation: 'tessarin.skipRemovalConfirmation',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export function readSetting(key: StorageKey): string | null {
  return localStorage.getItem(key);
}

/** Writes one value; true when storage took it. */
export function writeSetting(key: StorageKey, value: string): boolean {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Removes one value; true when storage allowed it. */
export function removeSetting(key: StorageKey): boolean {
  try {
    localStorage.removeItem(key);
    return true;
  } catch {
    return false;
  }
}
