// Times a page's frames in headless Chromium (SwiftShader) through the web tests'
// harness: the page counts its frames on window.telluvaneFrames, as the viewer's and
// the floor's pages do. Shared by the web timing tools; needs the web tests'
// puppeteer-core (TELLUVANE_WEB_NODE_DIR, see docs/web.md).
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

// Put on the page before its own scripts: a setter on window.telluvaneFrames stamps
// each new count with the page's clock, which starts at navigation.
export function stampFrames() {
  let count = 0;
  window.telluvaneFrameTimes = [];
  Object.defineProperty(window, 'telluvaneFrames', {
    configurable: true,
    get: () => count,
    set: (value) => {
      count = value;
      if (value >= 1) window.telluvaneFrameTimes.push(performance.now());
    },
  });
}

// Processor time, in milliseconds, of `pid` and every process below it (Linux's
// /proc): the browser's renderer and GPU processes are its children. Unlike the
// time between frames, it barely grows when other work shares the cores.
async function processTreeMilliseconds(pid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = await readFile(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // Fields after the command's closing bracket: state, ppid, ..., utime (14th), stime (15th).
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const inTree = (process) => {
    for (let p = process; p > 1; p = parents.get(p)) if (p === pid) return true;
    return false;
  };
  let total = 0;
  for (const [process, t] of ticks) if (inTree(process)) total += t;
  // Linux reports in clock ticks of 1/100 s.
  return total * 10;
}

// A page named on a tool's command line: a web build's folder, with a query to hand
// the page after a "?".
export function pageArgument(argument) {
  const at = argument.indexOf('?');
  return at < 0
    ? { name: argument, root: argument, query: '' }
    : { name: argument, root: argument.slice(0, at), query: argument.slice(at) };
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Loads the page in `root` (with `query`), lets `skip` frames pass after the first,
// then times `frames` more. Returns the first frame's time after navigation, the
// milliseconds between consecutive frames, and the browser's processor time a frame
// over about those frames.
export async function timeFrames({ root, query = '', frames, skip = 0 }) {
  return withSession(
    { root, query, beforeLoad: (page) => page.evaluateOnNewDocument(stampFrames) },
    async (session) => {
      const browser = session.browserProcess.pid;
      await session.waitForFirstFrame();
      const startFrame = await session.waitForFrames(skip);
      const startCpu = await processTreeMilliseconds(browser);
      const endFrame = await session.waitForFrames(frames);
      const cpuPerFrame = ((await processTreeMilliseconds(browser)) - startCpu) / (endFrame - startFrame);
      const drawn = await session.page.evaluate(() => window.telluvaneFrameTimes);
      const timed = drawn.slice(skip, skip + frames + 1);
      return { first: drawn[0], steps: timed.slice(1).map((t, i) => t - timed[i]), cpuPerFrame };
    },
  );
}
