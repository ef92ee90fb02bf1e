// Records that the host's answers carry.

export interface OpenWindow {
  id: string;
  title: string;
  minimized: boolean;
  background: boolean;
}

/** Requested paths that have at least one window, each with its windows, most recent first. */
export type OpenWindowMap = Record<string, OpenWindow[]>;

export const BACKGROUND_WINDOW_ID = 'background';
