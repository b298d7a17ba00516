// Times a page's frames in headless Chromium (SwiftShader) through the web tests'
// harness: the page counts its frames on window.telluvaneFrames, as the viewer's and
// the floor's pages do. Shared by the web timing tools; needs the web tests'
// puppeteer-core (TELLUVANE_WEB_NODE_DIR, see docs/web.md).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

// Put on the page before its own scripts: a setter on window.telluvaneFrames stamps
// each new count with the page's clock, which starts at navigation.
function stampFrames() {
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

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Loads the page in `root` (with `query`), lets `skip` frames pass after the first,
// then times `frames` more. Returns the first frame's time after navigation and the
// milliseconds between consecutive frames.
export async function timeFrames({ root, query = '', frames, skip = 0 }) {
  return withSession(
    { root, query, beforeLoad: (page) => page.evaluateOnNewDocument(stampFrames) },
    async (session) => {
      await session.waitForFirstFrame();
      await session.waitForFrames(skip + frames);
      const drawn = await session.page.evaluate(() => window.telluvaneFrameTimes);
      const timed = drawn.slice(skip, skip + frames + 1);
      return { first: drawn[0], steps: timed.slice(1).map((t, i) => t - timed[i]) };
    },
  );
}
