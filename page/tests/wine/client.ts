// A second process talking to the loopback web view as the browser does: proxy requests to
// 127.0.0.1:PORT for http://tessarin.localhost, over connections that it opens itself, so that
// tests see every byte the host writes (an extra answer on a connection shows up as such).
import { connect, type Socket } from 'node:net';

export const ORIGIN = 'http://tessarin.localhost';

export interface RawResponse {
  status: number;
  headers: Record<string, string>;
  body: string;
}

export interface RawRequest {
  method: string;
  /** Path of the page's origin, such as "/ipc/icon", or an absolute URL as it stands. */
  target: string;
  headers?: Record<string, string>;
  body?: string;
}

/** The headers of a request from the page itself, carrying the secret cookie. */
export function pageHeaders(cookie: string): Record<string, string> {
  return {
    Host: 'tessarin.localhost',
    Origin: ORIGIN,
    Cookie: `tessarin_token=${cookie}`,
    'Content-Type': 'application/json',
  };
}

function serialize(request: RawRequest): Buffer {
  const body = Buffer.from(request.body ?? '', 'utf8');
  const target = request.target.startsWith('/') ? ORIGIN + request.target : request.target;
  let head = `${request.method} ${target} HTTP/1.1\r\n`;
  for (const [name, value] of Object.entries(request.headers ?? {})) head += `${name}: ${value}\r\n`;
  if (request.method === 'POST' || body.length > 0) head += `Content-Length: ${body.length}\r\n`;
  return Buffer.concat([Buffer.from(head + '\r\n', 'latin1'), body]);
}

/** One keep-alive connection that sends a request only after the previous one was answered. */
export class Connection {
  private buffer = Buffer.alloc(0);
  private waiting: ((response: RawResponse) => void) | null = null;
  private failed: ((error: Error) => void) | null = null;
  private closed = false;
  /** Responses that arrived while no request was waiting: each is a fault of the host. */
  readonly unexpected: RawResponse[] = [];

  private constructor(private readonly socket: Socket) {
    socket.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      this.drain();
    });
    socket.on('close', () => {
      this.closed = true;
      this.failed?.(new Error('the host closed the connection'));
    });
    socket.on('error', (error) => this.failed?.(error));
  }

  static open(port: number, host = '127.0.0.1'): Promise<Connection> {
    return new Promise((resolve, reject) => {
      const socket = connect({ port, host });
      socket.once('connect', () => resolve(new Connection(socket)));
      socket.once('error', reject);
    });
  }

  get isClosed(): boolean {
    return this.closed;
  }

  send(request: RawRequest, timeout = 30_000): Promise<RawResponse> {
    if (this.waiting) throw new Error('one request at a time on a connection');
    if (this.closed) return Promise.reject(new Error('the host closed the connection'));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting = null;
        reject(new Error(`no answer within ${timeout} ms to ${request.method} ${request.target}`));
      }, timeout);
      this.waiting = (response) => {
        clearTimeout(timer);
        this.failed = null;
        resolve(response);
      };
      this.failed = (error) => {
        clearTimeout(timer);
        this.waiting = null;
        this.failed = null;
        reject(error);
      };
      this.socket.write(serialize(request));
      this.drain();
    });
  }

  close(): void {
    this.socket.destroy();
  }

  private drain(): void {
    for (;;) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const head = this.buffer.subarray(0, end).toString('latin1').split('\r\n');
      const headers: Record<string, string> = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
      }
      if (headers['content-type']?.startsWith('text/event-stream')) return;
      const length = Number(headers['content-length'] ?? '0');
      if (this.buffer.length < end + 4 + length) return;
      const response: RawResponse = {
        status: Number(head[0].split(' ')[1]),
        headers,
        body: this.buffer.subarray(end + 4, end + 4 + length).toString('utf8'),
      };
      this.buffer = this.buffer.subarray(end + 4 + length);
      const waiting = this.waiting;
      this.waiting = null;
      if (waiting) waiting(response);
      else this.unexpected.push(response);
    }
  }
}

/** One request on a connection of its own. */
export async function request(port: number, req: RawRequest, host = '127.0.0.1'): Promise<RawResponse> {
  const connection = await Connection.open(port, host);
  try {
    return await connection.send(req);
  } finally {
    connection.close();
  }
}

/** A command's outcome: the JSON answer, or the error string. */
export type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

export function outcomeOf(response: RawResponse): Outcome {
  if (response.status === 200) return { ok: true, value: JSON.parse(response.body) as unknown };
  if (response.status === 400) return { ok: false, error: response.body };
  throw new Error(`unexpected status ${response.status}: ${response.body}`);
}

/** Calls host commands from outside the browser with the page's secret. */
export class CommandClient {
  private constructor(
    private readonly connection: Connection,
    private readonly cookie: string,
  ) {}

  static async open(port: number, cookie: string): Promise<CommandClient> {
    return new CommandClient(await Connection.open(port), cookie);
  }

  async call(command: string, args: unknown = {}, timeout = 30_000): Promise<Outcome> {
    const response = await this.connection.send(
      {
        method: 'POST',
        target: `/ipc/${encodeURIComponent(command)}`,
        headers: pageHeaders(this.cookie),
        body: JSON.stringify(args),
      },
      timeout,
    );
    return outcomeOf(response);
  }

  /** The answer of a command that must succeed. */
  async value<T = unknown>(command: string, args: unknown = {}, timeout = 30_000): Promise<T> {
    const outcome = await this.call(command, args, timeout);
    if (!outcome.ok) throw new Error(`${command} failed: ${outcome.error}`);
    return outcome.value as T;
  }

  close(): void {
    this.connection.close();
  }
}

/** Reads the event stream; collects the names of the events it carries. */
export class EventReader {
  readonly events: { name: string; data: string; at: number }[] = [];
  private text = '';

  private constructor(private readonly socket: Socket) {}

  static open(port: number, cookie: string): Promise<EventReader> {
    return new Promise((resolve, reject) => {
      const socket = connect({ port, host: '127.0.0.1' });
      const reader = new EventReader(socket);
      socket.once('error', reject);
      socket.once('connect', () => {
        socket.write(
          `GET ${ORIGIN}/events HTTP/1.1\r\nHost: tessarin.localhost\r\n` +
            `Cookie: tessarin_token=${cookie}\r\nAccept: text/event-stream\r\n\r\n`,
        );
      });
      socket.on('data', (chunk) => {
        const first = reader.text === '';
        reader.text += chunk.toString('utf8');
        if (first) resolve(reader);
        reader.parse();
      });
    });
  }

  private parse(): void {
    const body = this.text.indexOf('\r\n\r\n');
    if (body < 0) return;
    let rest = this.text.slice(body + 4);
    let end: number;
    while ((end = rest.indexOf('\n\n')) >= 0) {
      const frame = rest.slice(0, end);
      rest = rest.slice(end + 2);
      const name = /^event: (.*)$/m.exec(frame)?.[1];
      const data = /^data: (.*)$/m.exec(frame)?.[1] ?? '';
      if (name) this.events.push({ name, data, at: performance.now() });
    }
    this.text = this.text.slice(0, body + 4) + rest;
  }

  count(name: string): number {
    return this.events.filter((event) => event.name === name).length;
  }

  close(): void {
    this.socket.destroy();
  }
}

/**
 * A raw connection for requests that the host must refuse: it writes bytes as told and keeps what
 * the host writes back, the first response's status, and when the host closed the connection.
 */
export class Peer {
  received = Buffer.alloc(0);
  readonly openedAt = performance.now();
  /** Milliseconds from the connection's opening to the host's closing it. */
  closedAfter: number | undefined;
  private readonly ended: Promise<number>;

  private constructor(private readonly socket: Socket) {
    socket.on('data', (chunk) => {
      this.received = Buffer.concat([this.received, chunk]);
    });
    // A reset after a refusal is a close too: the host closed with bytes of ours unread.
    socket.on('error', () => undefined);
    this.ended = new Promise((resolve) => {
      socket.on('close', () => {
        this.closedAfter ??= performance.now() - this.openedAt;
        resolve(this.closedAfter);
      });
    });
  }

  static open(port: number): Promise<Peer> {
    return new Promise((resolve, reject) => {
      const socket = connect({ port, host: '127.0.0.1' });
      socket.once('connect', () => resolve(new Peer(socket)));
      socket.once('error', reject);
    });
  }

  write(bytes: string | Buffer): void {
    if (!this.socket.destroyed) this.socket.write(bytes);
  }

  /** The status of the first response, once its status line arrived. */
  get status(): number | undefined {
    const line = /^HTTP\/1\.1 (\d{3}) /.exec(this.received.toString('latin1'));
    return line ? Number(line[1]) : undefined;
  }

  /** Resolves with `closedAfter` once the host closed the connection, or undefined after `timeout`. */
  closed(timeout: number): Promise<number | undefined> {
    return Promise.race([this.ended, new Promise<undefined>((resolve) => setTimeout(resolve, timeout))]);
  }

  destroy(): void {
    this.socket.destroy();
  }
}
