// What the Wine benchmarks measure and how they print it: medians, figures against a baseline,
// the memory of Linux processes (a Wine program, or a browser with all its children), the
// listening sockets of the machine and the requests of a browser's network log.
import { readFileSync, readdirSync } from 'node:fs';

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** One figure with its baseline and their ratio, on one line. */
export function report(what: string, value: number, unit: string, baselineName: string, baseline: number): void {
  const ratio = value / baseline;
  console.log(
    `${what.padEnd(44)} ${value.toFixed(1).padStart(9)} ${unit.padEnd(9)} ${baselineName.padEnd(34)} ${baseline
      .toFixed(1)
      .padStart(9)} ${unit.padEnd(9)} ratio ${ratio.toFixed(2)}`,
  );
}

/**
 * Resident, proportional and unique set size in KiB: the pages in memory, those shared counted
 * in part for each process that shares them, and those of the process alone (which other
 * programs sharing libraries do not change).
 */
export interface Memory {
  rss: number;
  pss: number;
  uss: number;
}

function field(text: string, name: string): number {
  return Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN);
}

/** The memory of one Linux process (for a Wine program, the process that runs it). */
export function memoryOf(linuxPid: number): Memory {
  const rollup = readFileSync(`/proc/${linuxPid}/smaps_rollup`, 'utf8');
  return {
    rss: field(rollup, 'Rss'),
    pss: field(rollup, 'Pss'),
    uss: field(rollup, 'Private_Clean') + field(rollup, 'Private_Dirty'),
  };
}

function parentOf(pid: number): number | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return undefined;
  }
}

/** `root` and every process below it. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(Number(entry));
    if (parent === undefined) continue;
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree: number[] = [];
  const next = [root];
  while (next.length > 0) {
    const pid = next.pop()!;
    tree.push(pid);
    next.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** The memory of a process and all its children, and how many they are. */
export function treeMemory(root: number): Memory & { processes: number } {
  const total = { rss: 0, pss: 0, uss: 0, processes: 0 };
  for (const pid of processTree(root)) {
    try {
      const each = memoryOf(pid);
      total.rss += each.rss;
      total.pss += each.pss;
      total.uss += each.uss;
      total.processes++;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return total;
}

/** The Linux process of a Windows program that Wine started in `prefixPath`. */
export function linuxPidOf(prefixPath: string, program: string): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8');
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (environ.includes(`WINEPREFIX=${prefixPath}\0`) && cmdline.split('\0')[0].endsWith(program)) {
        return Number(entry);
      }
    } catch {
      // A process that ended meanwhile.
    }
  }
  throw new Error(`no Linux process for ${program}`);
}

export function mib(kib: number): number {
  return kib / 1024;
}

/** Milliseconds since the epoch, with the fraction that the monotonic clock gives. */
export function epochNow(): number {
  return performance.timeOrigin + performance.now();
}

function listeningPorts(): number[] {
  const ports: number[] = [];
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const columns = line.trim().split(/\s+/);
    // Local address 127.0.0.1 in the kernel's byte order, state 0A (listening).
    if (columns[3] === '0A' && columns[1]?.startsWith('0100007F:')) ports.push(parseInt(columns[1].slice(9), 16));
  }
  return ports;
}

/** Notes when each loopback port begins to listen, polling the kernel's socket table. */
export class ListenWatch {
  private readonly seen = new Map<number, number>();
  private readonly timer: NodeJS.Timeout;

  constructor() {
    for (const port of listeningPorts()) this.seen.set(port, -Infinity);
    this.timer = setInterval(() => {
      const now = epochNow();
      for (const port of listeningPorts()) if (!this.seen.has(port)) this.seen.set(port, now);
    }, 2);
  }

  /** When `port` was first seen listening (epoch ms); undefined when it already was at the start. */
  since(port: number): number | undefined {
    const at = this.seen.get(port);
    return at === undefined || at === -Infinity ? undefined : at;
  }

  stop(): void {
    clearInterval(this.timer);
  }
}

/** One request of a browser's network log; times in epoch ms. */
export interface LoggedRequest {
  url: string;
  method: string;
  start: number;
  end?: number;
}

interface NetLogConstants {
  timeTickOffset: string;
  logSourceType: Record<string, number>;
  logEventTypes: Record<string, number>;
  logEventPhase: Record<string, number>;
}

interface NetLogEvent {
  type: number;
  time: string;
  phase: number;
  source: { id: number; type: number };
  params?: { url?: string; method?: string };
}

/**
 * The requests in a browser's network log (--log-net-log), in the order they started. The log
 * lacks its end when the browser was ended by a signal; every complete event line counts.
 */
export function loggedRequests(file: string): LoggedRequest[] {
  const lines = readFileSync(file, 'utf8').split('\n');
  const { constants } = JSON.parse(lines[0].replace(/,$/, '') + '}') as { constants: NetLogConstants };
  const offset = Number(constants.timeTickOffset);
  const requestSource = constants.logSourceType.URL_REQUEST;
  const alive = constants.logEventTypes.REQUEST_ALIVE;
  const startJob = constants.logEventTypes.URL_REQUEST_START_JOB;
  const requests = new Map<number, LoggedRequest>();
  for (const line of lines.slice(2)) {
    if (!line.startsWith('{')) continue;
    let event: NetLogEvent;
    try {
      event = JSON.parse(line.replace(/,$/, '')) as NetLogEvent;
    } catch {
      continue;
    }
    if (event.source.type !== requestSource) continue;
    const time = Number(event.time) + offset;
    if (event.type === startJob && event.phase === constants.logEventPhase.PHASE_BEGIN && event.params?.url) {
      if (!requests.has(event.source.id)) {
        requests.set(event.source.id, { url: event.params.url, method: event.params.method ?? '', start: time });
      }
    } else if (event.type === alive && event.phase === constants.logEventPhase.PHASE_END) {
      const request = requests.get(event.source.id);
      if (request) request.end = time;
    }
  }
  return [...requests.values()].sort((a, b) => a.start - b.start);
}
