// Runs a page of the web build in Debian's headless Chromium, served from 127.0.0.1 by
// a server of our own, and keeps what the page says (console, page errors, its frame
// count and status line). Every wait ends on progress or fails after a stall: no new
// frame, console line, status text or response for TELLUVANE_STALL_SECONDS.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { decodePng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// npm ci puts puppeteer-core in the build tree (CTest says where), or beside these files.
const nodeModulesHome = path.resolve(process.env.TELLUVANE_WEB_NODE_DIR ?? here);
const puppeteer = createRequire(path.join(nodeModulesHome, 'package.json'))('puppeteer-core');

export const defaultViewport = { width: 600, height: 425, deviceScaleFactor: 1 };

export function stallSecondsFromEnvironment() {
  const value = Number(process.env.TELLUVANE_STALL_SECONDS ?? 120);
  if (!(value > 0)) throw new Error(`TELLUVANE_STALL_SECONDS is not a positive number of seconds`);
  return value;
}

// The folder the tests serve: the staged web build unless told otherwise.
export function webRoot() {
  const root = process.env.TELLUVANE_WEB_ROOT;
  if (!root) throw new Error('TELLUVANE_WEB_ROOT is not set: the folder holding index.html of the web build');
  return root;
}

const chromiumFlags = [
  '--headless=new',
  '--no-sandbox',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  // Chromium's own errors (a GPU process lost, a context reset) go to standard error,
  // where a failure's report can show them.
  '--enable-logging=stderr',
];
const chromiumLinesKept = 20;

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

// A static server for one folder on a free port of 127.0.0.1.
export async function serveFolder(folder) {
  const root = path.resolve(folder);
  if (!(await stat(root)).isDirectory()) throw new Error(`${root} is not a folder`);
  const server = createServer(async (request, response) => {
    let file;
    try {
      const { pathname } = new URL(request.url, 'http://127.0.0.1');
      file = path.join(root, decodeURIComponent(pathname));
      if (file !== root && !file.startsWith(root + path.sep)) throw new Error('outside the served folder');
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': contentTypes[path.extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      // Browsers ask for an icon the build does not have; a 404 would be a console line.
      if (request.url === '/favicon.ico') {
        response.writeHead(204);
        response.end();
        return;
      }
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

const pollMilliseconds = 50;
// A picture settles in a frame or two once the page has taken in what came before it,
// in many more on a loaded machine. The bound is there so that a picture that never
// settles fails.
const framesToSettle = 300;
const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class StallError extends Error {}

// One browser showing one page of a served folder.
export class PageSession {
  // options: root (folder to serve), viewport, stallSeconds, beforeLoad(page) (scripts
  // injected before the page's own), chromium (the executable), query (appended to the
  // page's address, as '?density-cap=3').
  static async open(options = {}) {
    const session = new PageSession(options);
    try {
      await session.start();
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  constructor({
    root = webRoot(),
    viewport = defaultViewport,
    stallSeconds = stallSecondsFromEnvironment(),
    beforeLoad = async () => {},
    chromium = process.env.TELLUVANE_CHROMIUM ?? '/usr/bin/chromium',
    query = '',
  }) {
    Object.assign(this, { root, viewport, stallSeconds, beforeLoad, chromium, query });
    this.consoleLines = [];
    this.consoleErrors = [];
    this.pageErrors = [];
    this.failedRequests = [];
    this.chromiumLines = [];
    this.requestsInFlight = 0;
    this.lastProgress = Date.now();
    this.seen = { frames: 0, status: null, statusHidden: null, message: null, messageHidden: null };
    this.crash = null;
  }

  progressed() {
    this.lastProgress = Date.now();
  }

  async start() {
    this.server = await serveFolder(this.root);
    this.port = this.server.port;
    this.profile = await mkdtemp(path.join(tmpdir(), 'telluvane-chromium-'));
    this.browser = await puppeteer.launch({
      executablePath: this.chromium,
      headless: true,
      args: [...chromiumFlags, `--window-size=${this.viewport.width},${this.viewport.height}`],
      userDataDir: this.profile,
      defaultViewport: this.viewport,
      protocolTimeout: 0, // our own waits are bounded by progress instead
    });
    this.browserProcess = this.browser.process();
    this.keepChromiumLines(this.browserProcess.stderr);
    const [first] = await this.browser.pages();
    this.page = first ?? (await this.browser.newPage());
    this.page.setDefaultTimeout(0);
    this.page.on('console', (message) => {
      this.consoleLines.push(message.text());
      if (message.type() === 'error') this.consoleErrors.push(message.text());
      this.progressed();
    });
    this.page.on('pageerror', (error) => {
      this.pageErrors.push(error.message ?? String(error));
      this.progressed();
    });
    this.page.on('error', (error) => {
      this.crash = `the page crashed: ${error.message}`;
    });
    this.page.on('request', () => ++this.requestsInFlight);
    this.page.on('response', () => this.progressed());
    this.page.on('requestfinished', () => --this.requestsInFlight);
    this.page.on('requestfailed', (request) => {
      --this.requestsInFlight;
      this.failedRequests.push(`${request.url()}: ${request.failure()?.errorText}`);
    });
    await this.beforeLoad(this.page);
    this.progressed();
    await this.bounded('the page to load', this.page.goto(this.server.url + this.query, { waitUntil: 'load', timeout: 0 }));
  }

  keepChromiumLines(stream) {
    createInterface({ input: stream }).on('line', (line) => {
      // The page's console lines are kept already.
      if (!line.trim() || /:INFO:CONSOLE/.test(line)) return;
      this.chromiumLines.push(line);
      if (this.chromiumLines.length > chromiumLinesKept) this.chromiumLines.shift();
    });
  }

  stallFailure(what) {
    const stalled = (headline) => new StallError([this.report(headline), ...this.browserReport()].join('\n'));
    if (this.crash) return stalled(`Waiting for ${what}: ${this.crash}`);
    if (Date.now() - this.lastProgress > this.stallSeconds * 1000) {
      return stalled(`Waiting for ${what}: no new frame, console line or status for ${this.stallSeconds} s`);
    }
    return null;
  }

  // What Chromium said and what its processes were doing, for a stall: a page that stops
  // answering may be waiting on a GPU process that hangs or spins.
  browserReport() {
    const lines = [`Chromium's last lines on standard error (${this.chromiumLines.length} kept):`,
      ...(this.chromiumLines.length ? this.chromiumLines.map((line) => `  ${line}`) : ['  (none)'])];
    const leader = this.browserProcess?.pid;
    if (!leader) return lines;
    try {
      // The browser leads a session of its own (puppeteer starts it detached): ps -g takes it.
      const columns = 'pid=,stat=,pcpu=,time=,args=';
      const table = execFileSync('ps', ['-o', columns, '-g', String(leader)], { encoding: 'utf8' });
      lines.push("Chromium's processes (pid, state, % processor, processor time, kind):");
      for (const row of table.trim().split('\n')) {
        const [pid, state, cpu, time, ...args] = row.trim().split(/\s+/);
        const kind = args.find((arg) => arg.startsWith('--type='))?.slice('--type='.length) ?? 'browser';
        lines.push(`  ${pid} ${state} ${cpu}% ${time} ${kind}`);
      }
    } catch (error) {
      lines.push(`Chromium's processes: ps failed: ${error.message}`);
    }
    return lines;
  }

  // Settles with `promise`, or fails once nothing has progressed for the stall limit.
  async bounded(what, promise) {
    let watching = true;
    const watchdog = (async () => {
      while (watching) {
        const failure = this.stallFailure(what);
        if (failure) throw failure;
        await delay(pollMilliseconds);
      }
    })();
    try {
      return await Promise.race([promise, watchdog]);
    } finally {
      watching = false;
      await watchdog.catch(() => {});
    }
  }

  // What the page shows of itself; a change in any of it is progress.
  async pageState(what = 'the page to answer') {
    const state = await this.bounded(
      what,
      this.page.evaluate(() => {
        const element = (id) => document.getElementById(id);
        return {
          frames: typeof window.telluvaneFrames === 'number' ? window.telluvaneFrames : 0,
          status: element('status')?.textContent ?? null,
          statusHidden: element('status')?.hidden ?? null,
          message: element('message')?.textContent ?? null,
          messageHidden: element('message')?.hidden ?? null,
        };
      }),
    );
    if (state.frames !== this.seen.frames || state.status !== this.seen.status) this.progressed();
    this.seen = state;
    return state;
  }

  // Polls `check(state)` until it returns something truthy, which it returns. With
  // `withinFrames`, what is awaited must come before that many more frames are drawn:
  // a page that keeps drawing never stalls, however long it ignores what it was asked.
  async waitFor(what, check, { withinFrames = Infinity } = {}) {
    let firstFrame = null;
    for (;;) {
      const state = await this.pageState(what);
      firstFrame ??= state.frames;
      const result = await check(state);
      if (result) return result;
      if (state.frames - firstFrame > withinFrames) {
        throw new StallError(this.report(`Waiting for ${what}: not there after ${withinFrames} frames`));
      }
      const failure = this.stallFailure(what);
      if (failure) throw failure;
      await delay(pollMilliseconds);
    }
  }

  async waitForFirstFrame() {
    return this.waitFor('the first frame', (state) => state.frames >= 1);
  }

  // Waits until `count` more frames are drawn; returns the frame count then.
  async waitForFrames(count) {
    const { frames } = await this.pageState();
    const target = frames + count;
    return (await this.waitFor(`${count} more frame(s) after frame ${frames}`, (state) => state.frames >= target && state))
      .frames;
  }

  async waitForConsoleLine(what, matches, options) {
    return this.waitFor(`the console line ${what}`, () => this.consoleLines.find(matches), options);
  }

  async camera() {
    return this.bounded(
      'the camera',
      this.page.evaluate(() => window.telluvaneCamera()),
    );
  }

  // The planet's centre in the scene, as the page last drew it.
  async planet() {
    return this.bounded('the planet', this.page.evaluate(() => window.telluvanePlanet()));
  }

  async screenshot() {
    // A phone's screenshot is millions of pixels: encoded for speed, not size.
    const png = this.page.screenshot({ type: 'png', optimizeForSpeed: true });
    return decodePng(Buffer.from(await this.bounded('a screenshot', png)));
  }

  // A screenshot once the picture has settled: `same(a, b)` holds for two taken a frame
  // apart. A page that keeps drawing would never stall, so a picture that is still
  // unsettled after `withinFrames` more frames fails, rather than being waited for forever.
  async settledScreenshot(same, { withinFrames = framesToSettle } = {}) {
    const { frames: first } = await this.pageState();
    let before = await this.screenshot();
    for (;;) {
      const frames = await this.waitForFrames(1);
      const after = await this.screenshot();
      if (same(before, after)) return after;
      if (frames - first >= withinFrames) {
        throw new StallError(this.report(`Waiting for the picture to settle: still unsettled after ${withinFrames} frames`));
      }
      before = after;
    }
  }

  // What the page had shown so far, for a failure's message.
  report(headline) {
    const tail = this.consoleLines.slice(-15).map((line) => `  ${line}`);
    return [
      headline,
      `Frames so far: ${this.seen.frames}`,
      `Status: ${JSON.stringify(this.seen.status)}${this.seen.statusHidden ? ' (hidden)' : ''}`,
      `Message: ${JSON.stringify(this.seen.message)}${this.seen.messageHidden ? ' (hidden)' : ''}`,
      `Last console lines (${this.consoleLines.length} in all):`,
      ...(tail.length ? tail : ['  (none)']),
      `Page errors: ${this.pageErrors.length ? this.pageErrors.join(' | ') : 'none'}`,
      ...(this.failedRequests.length ? [`Failed requests: ${this.failedRequests.join(' | ')}`] : []),
    ].join('\n');
  }

  // Stops the browser and the server whatever state they are in; safe to call twice.
  async close() {
    const problems = [];
    if (this.browser) {
      const chromium = this.browserProcess;
      await this.browser.close().catch((error) => problems.push(`closing the browser: ${error.message}`));
      if (chromium && chromium.exitCode === null && chromium.signalCode === null) {
        const exited = new Promise((resolve) => chromium.once('exit', resolve));
        chromium.kill('SIGKILL');
        await exited;
      }
      this.browser = null;
    }
    if (this.server) {
      await this.server.close();
      this.server = null;
    }
    if (this.profile) {
      await rm(this.profile, { recursive: true, force: true });
      this.profile = null;
    }
    if (problems.length) throw new Error(problems.join('; '));
  }
}

// Opens a session, hands it to `body` and closes it however `body` ends.
export async function withSession(options, body) {
  const session = await PageSession.open(options);
  try {
    return await body(session);
  } finally {
    await session.close();
  }
}
