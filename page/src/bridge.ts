// The page's only link to the host. Commands are POSTed to /ipc/NAME with their JSON argument
// object; events arrive on one event stream. See docs/loopback-web-view.md for the wire format.

export type FileDragKind = 'enter' | 'over' | 'drop' | 'leave';

export interface FileDragEvent {
  kind: FileDragKind;
  paths: string[];
  position: { x: number; y: number } | null;
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: false;
  title?: string;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

async function post<T>(url: string, body: unknown): Promise<T> {
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body ?? {}),
    });
  } catch (error) {
    throw String(error);
  }
  const text = await response.text();
  if (!response.ok) throw text;
  return JSON.parse(text) as T;
}

/** Calls a host command; rejects with the host's error string. */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return post<T>(`/ipc/${encodeURIComponent(command)}`, args);
}

/** Opens the native open dialog for one file or one folder; null when cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return post<string | null>('/plugin/dialog/open', options);
}

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();
let source: EventSource | null = null;

function ensureSource(): EventSource {
  if (source) return source;
  source = new EventSource('/events');
  return source;
}

/** Subscribes to a host event addressed to this page; resolves to the unsubscribe function. */
export async function listen(event: string, handler: Handler): Promise<() => void> {
  const stream = ensureSource();
  let set = handlers.get(event);
  if (!set) {
    const created = new Set<Handler>();
    handlers.set(event, created);
    stream.addEventListener(event, (message) => {
      const payload = JSON.parse((message as MessageEvent<string>).data) as unknown;
      for (const each of created) each(payload);
    });
    set = created;
  }
  set.add(handler);
  return () => set.delete(handler);
}

const DRAG_EVENTS: Record<string, FileDragKind> = {
  'drag-enter': 'enter',
  'drag-over': 'over',
  'drag-drop': 'drop',
  'drag-leave': 'leave',
};

/** Subscribes to the window's file-drag events. */
export async function onFileDrag(handler: (event: FileDragEvent) => void): Promise<() => void> {
  const stops = await Promise.all(
    Object.entries(DRAG_EVENTS).map(([name, kind]) =>
      listen(name, (payload) => {
        const data = (payload ?? {}) as { paths?: string[]; position?: { x: number; y: number } };
        handler({ kind, paths: data.paths ?? [], position: data.position ?? null });
      }),
    ),
  );
  return () => stops.forEach((stop) => stop());
}
