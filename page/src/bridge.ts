// The page's only link to the host, over one of two transports: web messages when the page runs
// in the WebView2 control (window.chrome.webview), HTTP on the loopback web view otherwise. See
// docs/loopback-web-view.md for the loopback wire format.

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

// The WebView2 control's channel to the host, present when the page runs inside it.
interface WebViewChannel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

function webViewChannel(): WebViewChannel | null {
  const chrome = (globalThis as { chrome?: { webview?: WebViewChannel } }).chrome;
  return chrome?.webview ?? null;
}

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();

function deliver(event: string, payload: unknown): void {
  for (const each of handlers.get(event) ?? []) each(payload);
}

/** How a call may be carried. */
export interface CallOptions {
  /**
   * A call made by the dozen whose answer nothing waits for (the icons): every other call is
   * carried before it. On the loopback host the browser opens only a few connections to the
   * page's origin, and calls queued behind dozens of icons would wait for them all.
   */
  background?: boolean;
}

/** How the page reaches the host: web messages inside WebView2, HTTP on the loopback host. */
interface Transport {
  call<T>(route: { plugin?: string; cmd: string }, args: unknown, options?: CallOptions): Promise<T>;
  /** Resolves once events of this name reach `deliver`. */
  subscribe(event: string): Promise<void>;
}

// Web messages: {id, cmd, args} (with `plugin` for the framework's commands) answered by
// {id, ok, value | error}; events arrive as {event, payload} once the host has accepted the
// page's listen message.
function webViewTransport(channel: WebViewChannel): Transport {
  let nextId = 1;
  const pending = new Map<number, { resolve(value: unknown): void; reject(error: unknown): void }>();
  channel.addEventListener('message', ({ data }) => {
    const message = data as { id?: unknown; ok?: unknown; value?: unknown; error?: unknown; event?: unknown; payload?: unknown };
    if (typeof message !== 'object' || message === null) return;
    if (typeof message.id === 'number') {
      const waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (message.ok === true) waiting.resolve(message.value ?? null);
      else waiting.reject(String(message.error));
    } else if (typeof message.event === 'string') {
      deliver(message.event, message.payload ?? null);
    }
  });
  const call = <T>(route: { plugin?: string; cmd: string }, args: unknown): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      channel.postMessage({ id, ...route, args: args ?? {} });
    });
  let listening: Promise<void> | null = null;
  return {
    call,
    subscribe() {
      listening ??= call<unknown>({ plugin: 'event', cmd: 'listen' }, {}).then(() => undefined);
      return listening;
    },
  };
}

// HTTP: commands are POSTed to /ipc/NAME (framework commands to /plugin/NAME/COMMAND) with
// their JSON argument object; events arrive on one event stream, live once it has opened.
function loopbackTransport(): Transport {
  let source: EventSource | null = null;
  let opened: Promise<void> | null = null;
  const streamed = new Set<string>();
  const open = (): EventSource => {
    if (source) return source;
    const stream = new EventSource('/events');
    source = stream;
    opened = new Promise<void>((resolve, reject) => {
      stream.addEventListener('open', () => resolve(), { once: true });
      stream.addEventListener('error', () => {
        if (stream.readyState === EventSource.CLOSED) reject('the host refused the event stream');
      });
    });
    return stream;
  };
  return {
    async call<T>(route: { plugin?: string; cmd: string }, args: unknown, options: CallOptions = {}): Promise<T> {
      const url = route.plugin
        ? `/plugin/${route.plugin}/${encodeURIComponent(route.cmd)}`
        : `/ipc/${encodeURIComponent(route.cmd)}`;
      let response: Response;
      try {
        response = await fetch(url, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(args ?? {}),
          // The browser hands a free connection to the waiting request of the highest priority.
          priority: options.background ? 'low' : 'auto',
        });
      } catch (error) {
        throw String(error);
      }
      const text = await response.text();
      if (!response.ok) throw text;
      return JSON.parse(text) as T;
    },
    async subscribe(event: string): Promise<void> {
      const stream = open();
      if (!streamed.has(event)) {
        streamed.add(event);
        stream.addEventListener(event, (message) => {
          deliver(event, JSON.parse((message as MessageEvent<string>).data) as unknown);
        });
      }
      await opened;
    },
  };
}

let chosen: Transport | null = null;

function transport(): Transport {
  if (!chosen) {
    const channel = webViewChannel();
    chosen = channel ? webViewTransport(channel) : loopbackTransport();
  }
  return chosen;
}

/** Calls a host command; rejects with the host's error string. */
export function invoke<T>(command: string, args: Record<string, unknown> = {}, options: CallOptions = {}): Promise<T> {
  return transport().call<T>({ cmd: command }, args, options);
}

/** Opens the native open dialog for one file or one folder; null when cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return transport().call<string | null>({ plugin: 'dialog', cmd: 'open' }, options);
}

/**
 * Subscribes to a host event addressed to this page. Resolves to the unsubscribe function once
 * the subscription is live: an event the host sends from then on reaches `handler`.
 */
export async function listen(event: string, handler: Handler): Promise<() => void> {
  let set = handlers.get(event);
  if (!set) {
    set = new Set<Handler>();
    handlers.set(event, set);
  }
  set.add(handler);
  const added = set;
  try {
    await transport().subscribe(event);
  } catch (error) {
    added.delete(handler);
    throw error;
  }
  return () => added.delete(handler);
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
