// The browser build in a real browser: Debian's headless Chromium, driven through its DevTools
// protocol over a pipe (no other package needed). Serves build/web/site/ from this machine, then
//  1. at a phone's size in landscape, waits for the menu, taps Play with a finger, checks that the sound
//     woke up and the level came up (its move buttons appear where the menu had none); slides a finger
//     from the right move button onto the left one and checks that the press moved along; hides the tab
//     behind another and checks that the sound sleeps until it is shown again;
//  2. runs the built-in player for a few seconds of game time with a fixed seed and reads its summary
//     line, compared with --expect when given (the Linux build's line for the same seed);
//  3. reloads the page and checks that the saved progress came back from the browser's storage; then
//     plays a run to its end on an empty storage, kills the tab 0.3 s after the game over and checks that
//     the new best is there in a fresh tab;
//  4. takes WebAssembly and then WebGL away and checks that the page says what is missing;
//  5. with --screenshots, takes pictures of the menu and a level in play at 390x844 and 844x390;
//  6. as a web app at 844x390 and 390x844: installable (no installability errors), an offline reload plays,
//     the page's and the game's controls are fingertip-sized and upright shows a full prompt; then a first visit on a
//     10 Mbit/s line with 40 ms latency: the bytes sent until the first frame, and when it comes.
//  7. replays across the two builds: the browser records a run of the built-in player and the Linux
//     build (--linux) plays it back to the same state; the browser plays back a run the Linux build
//     recorded (--fixture) and says it verified;
//  8. with --series N, the same for N seeds of --series-seconds of game time each, the levels in turn: both
//     builds play the seed, print the same summary and keep byte-identical recordings (every state hash, every input),
//     and the Linux build verifies the browser's.
// 10. numbers as the browser's own Intl.NumberFormat formats them are what ICU says on Linux, on the
//     table of numbers and locales in --numbers (LocaleTest keeps that table ICU's); and foreign accents
//     are taken off names as the browser build spells them.
//  9. on a Cratefall server (the Linux build's cratefall-server beside --linux) behind a local relay that holds
//     each request a few seconds: the game keeps drawing while its request waits, and the run it plays reaches
//     the server's board; with nothing listening at all, the game still draws on.
// Serves each file's precompressed copy, as scripts/serve-site does; prints the time to the first frame
// and the download's size.
//
//   node tests/web/browser-check.mjs --site build/web/site --out build/web/check \
//        [--seed 3] [--seconds 20] [--expect "autoplay: ..."] [--screenshots] [--url http://127.0.0.1:8000/]
//        [--steps 1,7]                               only these of the checks above
//        [--linux build/release/cratefall] [--fixture FILE.cfreplay] [--keep-replay FILE.cfreplay]
//        [--series 20 --series-seconds 600]
//        [--numbers tests/fixtures/number-forms.tsv]  the table of step 10
//        [--lang ru]                                 the browser's language (the page's and the game's)
//   node tests/web/browser-check.mjs --measure 9     only the time to the first frame, median of 9 loads
//        [--slow-line]                               each a first visit on the 10 Mbit/s, 40 ms line, with its stages
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const options = { site: 'build/web/site', out: 'build/web/check', seed: '3', seconds: '20', expect: '', url: '',
                  measure: '0', screenshots: false, chromium: process.env.CHROMIUM || 'chromium', steps: '1,2,3,4,5,6,7,8,9,10',
                  numbers: 'tests/fixtures/number-forms.tsv',
                  linux: 'build/release/cratefall', fixture: 'tests/fixtures/replays/summer-two-continues.cfreplay',
                  'keep-replay': '', series: '0', 'series-seconds': '600', lang: '' };
for (let i = 2; i < process.argv.length; ++i) {
  const name = process.argv[i].replace(/^--/, '');
  if (name === 'screenshots') options.screenshots = true;
  else if (name === 'slow-line') options.slowLine = true;
  else if (name in options) options[name] = process.argv[++i];
  else { console.error(`browser-check: unknown argument ${process.argv[i]}`); process.exit(2); }
}
fs.mkdirSync(options.out, { recursive: true });
const step = (n) => options.steps.split(',').includes(String(n));

let failures = 0;
let passes = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (ok) ++passes; else ++failures;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- a static server on the loopback address -------------------------------------------------------
// As scripts/serve-site serves the site: a file's brotli (or gzip) copy when the browser takes it, with
// its encoding, a validator and no-cache; it counts the bytes it sends, which is what went over the wire.
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
                '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
let bytesSent = 0;
let siteRoot = path.resolve(options.site); // the folder served (a changed copy, to check a new version)
// The content codings an Accept-Encoding header allows (those with a q above 0).
function accepted(header) {
  const allowed = new Set();
  for (const item of header.split(',')) {
    const [name, ...params] = item.split(';').map((p) => p.trim());
    const q = params.find((p) => p.startsWith('q='));
    if (name && (q === undefined || Number(q.slice(2)) > 0)) allowed.add(name.toLowerCase());
  }
  return allowed;
}
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  if (name === '/replay-under-check.cfreplay') {  // the Linux-recorded run the browser plays back
    fs.readFile(options.fixture, (error, data) => {
      if (error) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store' }).end(data);
    });
    return;
  }
  const root = siteRoot;
  const file = path.resolve(root, '.' + path.posix.normalize(name.endsWith('/') ? name + 'index.html' : name));
  if (!file.startsWith(root + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  const accepts = accepted(String(req.headers['accept-encoding'] || ''));
  let sent = file;
  let encoding = '';
  for (const [coding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (accepts.has(coding) && fs.existsSync(file + suffix)) {
      sent = file + suffix;
      encoding = coding;
      break;
    }
  }
  fs.stat(sent, (error, info) => {
    if (error || !info.isFile()) { res.writeHead(404).end(); return; }
    const tag = `"${Math.floor(info.mtimeMs).toString(16)}-${info.size.toString(16)}-${encoding || 'identity'}"`;
    if (req.headers['if-none-match'] === tag) {
      res.writeHead(304, { ETag: tag, Vary: 'Accept-Encoding' }).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         ...(encoding ? { 'Content-Encoding': encoding } : {}), 'Content-Length': info.size,
                         Vary: 'Accept-Encoding', ETag: tag, 'Cache-Control': 'no-cache' });
    if (req.method === 'HEAD') { res.end(); return; }
    const stream = fs.createReadStream(sent);
    stream.on('data', (chunk) => { bytesSent += chunk.length; });
    stream.pipe(res);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
// --url checks a page that another server serves (scripts/web's, say) instead.
const base = options.url || `http://127.0.0.1:${server.address().port}/`;

// --- Chromium and its protocol over fds 3 (to it) and 4 (from it), messages ended by a NUL -------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cratefall-chromium-'));
const browser = spawn(options.chromium, [
  '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run',
  '--no-default-browser-check', '--mute-audio', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
  ...(options.lang ? [`--lang=${options.lang}`, `--accept-lang=${options.lang}`] : []),
  'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let browserLog = '';
browser.stderr.on('data', (d) => { browserLog += d; });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];
let nextId = 1;
const pending = new Map();
const listeners = [];
let buffered = '';
fromBrowser.on('data', (chunk) => {
  buffered += chunk.toString('utf8');
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(`${message.error.message} ${message.error.data || ''}`));
      else resolve(message.result);
    } else if (message.method) {
      for (const l of listeners) l(message);
    }
  }
});
function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    setTimeout(() => { if (pending.delete(id)) reject(new Error(`${method}: no answer`)); }, 60000);
  });
}

// One tab at a phone's size, with touch.
async function openTab(width, height, ratio = 3, browserContextId = undefined) {
  const { targetId } = await send('Target.createTarget',
                                  { url: 'about:blank', ...(browserContextId ? { browserContextId } : {}) });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const tab = {
    console: [], errors: [],
    send: (method, params) => send(method, params, sessionId),
    async eval(expression) {
      const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId);
      if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
      return r.result.value;
    },
    async until(expression, ms, what) {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        if (await tab.eval(expression)) return true;
        await sleep(100);
      }
      throw new Error(`timed out waiting for ${what}`);
    },
    async screenshot(name) {
      const { data } = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
      const file = path.join(options.out, name);
      fs.writeFileSync(file, Buffer.from(data, 'base64'));
      return file;
    },
    async touch(type, points) {
      await send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) },
                 sessionId);
    },
    targetId,
    close: () => send('Target.closeTarget', { targetId }),
  };
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === 'Runtime.consoleAPICalled') {
      tab.console.push(m.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    } else if (m.method === 'Runtime.exceptionThrown') {
      tab.errors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
    }
  });
  await tab.send('Runtime.enable');
  await tab.send('Page.enable');
  await tab.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: true });
  await tab.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  return tab;
}

async function load(tab, query) {
  await tab.send('Page.navigate', { url: base + query });
  await tab.until('window.cratefall && window.cratefall.firstFrame > 0', 60000, 'the first frame');
  return tab.eval('window.cratefall.firstFrame');
}

// Waits until the game has drawn this many more frames.
async function framesPass(tab, count) {
  const now = await tab.eval('window.cratefall.frames');
  await tab.until(`window.cratefall.frames >= ${now + count}`, 60000, `${count} frames`);
}

// Where a control sits on the page: the game's interface is its 1280x720 reference layout, scaled by
// the shorter side and widened (or heightened) to the canvas, so anchors stick to the canvas edges.
async function controlAt(tab, anchor, offset) {
  const r = await tab.eval('(() => { const b = document.getElementById("canvas").getBoundingClientRect();' +
                           ' return [b.left, b.top, b.width, b.height]; })()');
  const [left, top, w, h] = r;
  const scale = Math.min(w / 1280, h / 720);
  return [left + anchor[0] * w + offset[0] * scale, top + h - (anchor[1] * h + offset[1] * scale)];
}
const playButton = [[0.5, 0], [0, 118]];
const leftButton = [[0, 0], [80, 70]];
const rightButton = [[0, 0], [225, 70]];

// A small PNG reader (8-bit RGB/RGBA, as Chromium writes them), to compare two screenshots.
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0; let height = 0; let channels = 4;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a); const pb = Math.abs(p - b); const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}
// The mean difference of two pictures in a square around a page point (CSS pixels, ratio 3).
function difference(a, b, [x, y], half = 12) {
  let sum = 0; let n = 0;
  for (let py = Math.round(3 * (y - half)); py < 3 * (y + half); ++py) {
    for (let px = Math.round(3 * (x - half)); px < 3 * (x + half); ++px) {
      if (px < 0 || py < 0 || px >= a.width || py >= a.height) continue;
      for (let ch = 0; ch < 3; ++ch) {
        sum += Math.abs(a.pixels[py * a.width * a.channels + px * a.channels + ch] -
                        b.pixels[py * b.width * b.channels + px * b.channels + ch]);
        ++n;
      }
    }
  }
  return n > 0 ? sum / n : 0;
}

// --- replays across the builds ----------------------------------------------------------------------
// The Linux program, with a data folder of its own that goes afterwards.
function linux(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'cratefall-linux-'));
  const r = spawnSync(options.linux, [...args, '--data-dir', data], { encoding: 'utf8', timeout: 300000 });
  const replays = {};
  const folder = path.join(data, 'replays');
  if (fs.existsSync(folder)) {
    for (const name of fs.readdirSync(folder)) replays[name] = fs.readFileSync(path.join(folder, name));
  }
  fs.rmSync(data, { recursive: true, force: true });
  return { status: r.status, out: (r.stdout || '').trim(), err: (r.stderr || '').trim(), replays };
}
// The Linux program plays a recording back headless: its one line.
function linuxVerifies(bytes, name) {
  const file = path.join(options.out, name);
  fs.writeFileSync(file, bytes);
  const r = linux(['--headless', '--locale', 'en_US', '--replay', file]);
  return { ok: r.status === 0 && r.out.endsWith(': verified'), said: r.out || r.err };
}
// A page on an empty storage (the old page is gone first: on its way out it would store its folder
// again), running until it printed a line that starts with `prefix`.
async function browserRun(tab, query, prefix, seconds) {
  await tab.send('Page.navigate', { url: 'about:blank' });
  await sleep(200);
  await tab.send('Storage.clearDataForOrigin', { origin: new URL(base).origin, storageTypes: 'indexeddb' });
  await tab.send('Page.navigate', { url: base + query });
  const said = `window.cratefall && window.cratefall.lines.find((l) => l.startsWith(${JSON.stringify(prefix)}))`;
  await tab.until(said, seconds * 1000, `the line "${prefix}..." of ${query}`);
  return tab.eval(said);
}
// The recordings the page kept, by name, once the program has written them.
async function browserReplays(tab) {
  const read = '(() => { const out = {}; let names = []; try { names = Module.FS.readdir("/save/replays"); }' +
    ' catch (e) { return out; } for (const n of names) { if (!n.endsWith(".cfreplay")) continue;' +
    ' const d = Module.FS.readFile("/save/replays/" + n); let s = "";' +
    ' for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));' +
    ' out[n] = btoa(s); } return out; })()';
  const end = Date.now() + 10000;
  let kept = {};
  while (Date.now() < end) {
    kept = await tab.eval(read);
    if (Object.keys(kept).length > 0) break;
    await sleep(100);
  }
  return Object.fromEntries(Object.entries(kept).map(([n, b]) => [n, Buffer.from(b, 'base64')]));
}
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

const started = Date.now();
try {
  await send('Target.setDiscoverTargets', { discover: false });
  if (Number(options.measure) > 0) {
    const times = [];
    for (let i = 0; i < Number(options.measure); ++i) {
      if (!options.slowLine) {
        const tab = await openTab(844, 390);
        times.push(await load(tab, '?seed=1'));
        await tab.close();
        continue;
      }
      // Nothing kept from the load before: a profile of its own each time.
      const { browserContextId } = await send('Target.createBrowserContext');
      const tab = await openTab(844, 390, 3, browserContextId);
      await tab.send('Network.enable');
      await tab.send('Network.emulateNetworkConditions',
                     { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
      bytesSent = 0;
      times.push(await load(tab, '?seed=1'));
      const sent = bytesSent;
      const stages = JSON.parse(await tab.eval('JSON.stringify(window.cratefall.times || {})'));
      console.log(`first visit ${i + 1}: ${(sent / 1e6).toFixed(2)} MB, stages over at ` +
                  Object.entries(stages).map(([k, v]) => `${k} ${v}`).join(', ') + ' ms');
      await tab.close();
      await send('Target.disposeBrowserContext', { browserContextId });
    }
    times.sort((a, b) => a - b);
    console.log(`first frame after opening the page: median ${times[times.length >> 1].toFixed(0)} ms of ` +
                `${times.length} loads (${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
    check(true, 'measured');
  } else {
    if (step(1)) {
      // 1. a touch run in landscape
      const tab = await openTab(844, 390);
      // Steady: every drawn frame is 1/60 s of game time, so a slow machine plays the same moments.
      const firstFrame = await load(tab, '?seed=3&steady');
      console.log(`first frame ${firstFrame.toFixed(0)} ms after the page was opened (844x390, ratio 3)`);
      await framesPass(tab, 90);  // the menu's entrance, however slow this machine draws
      const menu = readPng(await tab.screenshot('touch-menu.png'));
      const audioState = 'window.Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"';
      // Headless Chromium lets sound start without a gesture; a phone's browser does not, so the context is
      // put back to sleep first, as a phone would have it.
      await tab.eval('Module.SDL2.audioContext.suspend()');
      const audioBefore = await tab.eval(audioState);
      const play = await controlAt(tab, ...playButton);
      await tab.touch('touchStart', [play]);
      await sleep(80);
      await tab.touch('touchEnd', []);
      await framesPass(tab, 120);
      const level = readPng(await tab.screenshot('touch-level.png'));
      const audioAfter = await tab.eval(audioState);
      check(audioBefore === 'suspended' && audioAfter === 'running',
            `the sound starts with the first touch (${audioBefore} -> ${audioAfter})`);
      const leftAt = await controlAt(tab, ...leftButton);
      const rightAt = await controlAt(tab, ...rightButton);
      check(difference(menu, level, leftAt) > 20 && difference(menu, level, rightAt) > 20,
            'a finger tap on Play opens the level (its move buttons appeared)');
      // A thumb on the right button slides onto the left one without lifting.
      await tab.touch('touchStart', [rightAt]);
      await framesPass(tab, 20);
      for (let i = 1; i <= 6; ++i) {
        await tab.touch('touchMove', [[rightAt[0] + (leftAt[0] - rightAt[0]) * i / 6, rightAt[1]]]);
        await framesPass(tab, 1);
      }
      await framesPass(tab, 20);
      const slid = readPng(await tab.screenshot('touch-slid.png'));
      // The held button is drawn darker: the press moved from the right button to the left one.
      const [leftChange, rightChange] = [difference(level, slid, leftAt), difference(level, slid, rightAt)];
      check(leftChange > 10 && rightChange < 5, 'a finger sliding from the right move button onto the left one ' +
            `moves the press along (change ${leftChange.toFixed(1)} on the left, ${rightChange.toFixed(1)} on the right)`);
      await tab.touch('touchEnd', []);
      // A hidden tab is silent (the game shows PAUSED); the sound comes back with the page.
      const { targetId: cover } = await send('Target.createTarget', { url: 'about:blank' });
      await send('Target.activateTarget', { targetId: cover });
      await sleep(500);
      const hidden = [await tab.eval('document.visibilityState'), await tab.eval(audioState)];
      await send('Target.closeTarget', { targetId: cover });
      await send('Target.activateTarget', { targetId: tab.targetId });
      await sleep(500);
      const shown = [await tab.eval('document.visibilityState'), await tab.eval(audioState)];
      check(hidden[0] === 'hidden' && hidden[1] === 'suspended' && shown[1] === 'running',
          `the sound sleeps while the tab is hidden and wakes with it (${hidden.join(', ')} -> ${shown.join(', ')})`);
    await tab.screenshot('touch-shown-again.png');
      check(tab.errors.length === 0, `no script errors in the touch run${tab.errors.length ? ': ' + tab.errors[0] : ''}`);
      await tab.close();
    }

    // 2 and 3 play in one tab, at a ratio of 1.
    let run = null;
    if (step(2)) {
      // 2. the built-in player with a fixed seed, at a steady 60 frames a second of game time
      // At a ratio of 1: Chromium draws WebGL in software here, and 20 s at a phone's full resolution would
      // take minutes on two cores. The pixel ratio changes nothing in the run.
      run = await openTab(844, 390, 1);
      await load(run, `?autoplay&seed=${options.seed}&seconds=${options.seconds}&locale=en_US`);
      await run.until('window.cratefall.lines.some((l) => l.startsWith("autoplay:"))',
                      (Number(options.seconds) * 10 + 60) * 1000, 'the autoplay summary');
      const summary = (await run.eval('window.cratefall.lines')).find((l) => l.startsWith('autoplay:'));
      fs.writeFileSync(path.join(options.out, 'summary.txt'), summary + '\n');
      console.log(`browser: ${summary}`);
      check(/^autoplay: (level \w+, )?\d+ s played/.test(summary), 'the autoplay run printed its summary line');
      if (options.expect) check(summary === options.expect, `the same summary as the Linux build (${options.expect})`);
      await run.screenshot('autoplay-end.png');
    }

    const hasHighScore = '(() => { try { const d = Module.FS.readFile("/save/preferences.db");' +
                         ' return new TextDecoder("latin1").decode(d).includes("HighScore"); }' +
                         ' catch (e) { return false; } })()';
    if (step(3)) {
      if (!run) run = await openTab(844, 390, 1);
      // 3. the saved progress survives a reload. Nobody steers in this run, so the crates soon take the three
      //    lives; the game over stores the high score, and a fresh page can only know it from the browser's
      //    storage.
      await load(run, '?play&seed=1&seconds=90&locale=en_US');
      await run.until(hasHighScore, 120 * 1000, 'the high score of a run that ended');
      await run.eval('new Promise((done) => Module.FS.syncfs(false, done))');
      const before = await run.eval(hasHighScore);
      await load(run, '?seed=1');
      const after = await run.eval(hasHighScore);
      check(before && after, `the high score came back from the browser's storage after a reload (${before}, ${after})`);
    }
    if (run) {
      check(run.errors.length === 0,
            `no script errors in the autoplay run${run.errors.length ? ': ' + run.errors[0] : ''}`);
      await run.close();
    }

    if (step(3)) {
      // A best made right before the tab is closed is kept: the game's store goes on to the browser's storage
      // as it is written, not only when the page goes (a sync started then is cut off with the page). The
      // storage is emptied first, so the best can only come from this run.
      const closing = await openTab(844, 390, 1);
      await closing.send('Storage.clearDataForOrigin', { origin: new URL(base).origin, storageTypes: 'indexeddb' });
      await load(closing, '?play&seed=1&seconds=90&locale=en_US');
      const none = !(await closing.eval(hasHighScore));
      await closing.until(hasHighScore, 120 * 1000, 'the high score of a run that ended');
      // The tab goes 0.3 s after the game over, at once, as a killed tab or a closed browser goes: nothing the
      // page starts on its way out can help.
      await sleep(300);
      await closing.send('Page.crash').catch(() => {});
      await closing.close();
      const back = await openTab(844, 390, 1);
      await load(back, '?seed=1');
      const kept = await back.eval(hasHighScore);
      check(none && kept, `a best made right before the tab was closed came back (${none ? 'none' : 'one'} before, ` +
            `${kept ? 'kept' : 'lost'})`);
      await back.close();
    }

    if (step(4)) {
      // 4. a browser without WebAssembly or WebGL gets a message instead of a blank page
      for (const [what, script] of [
        ['WebAssembly', 'delete window.WebAssembly;'],
        ['WebGL', 'const get = HTMLCanvasElement.prototype.getContext; HTMLCanvasElement.prototype.getContext =' +
                  ' function (type, ...rest) { return /webgl/.test(type) ? null : get.call(this, type, ...rest); };'],
      ]) {
        const bare = await openTab(844, 390);
        await bare.send('Page.addScriptToEvaluateOnNewDocument', { source: script });
        await bare.send('Page.navigate', { url: base });
        await bare.until('document.readyState === "complete"', 20000, 'the page');
        const shown = await bare.eval('(() => { const p = document.getElementById("problem");' +
                                      ' return p.hidden ? "" : p.textContent; })()');
        check(shown.includes(`needs ${what}`), `without ${what} the page says so ("${shown.slice(0, 40)}...")`);
        await bare.close();
      }
    }

    // 5. pictures at a phone's size, both ways round, and of the download on a slow line
    if (options.screenshots && step(5)) {
      // A first visit, in a profile of its own: once the page has been opened, its offline copy answers at
      // once, past the slow line, and the bar jumps from empty to full between two looks.
      const { browserContextId: firstVisit } = await send('Target.createBrowserContext');
      const slow = await openTab(844, 390, 3, firstVisit);
      await slow.send('Network.enable');
      await slow.send('Network.emulateNetworkConditions',
                      { offline: false, latency: 50, downloadThroughput: 1e6, uploadThroughput: 1e6 });
      await slow.send('Page.navigate', { url: base });
      await slow.until('(() => { const w = parseFloat(document.getElementById("progress").style.width);' +
                       ' return w > 20 && w < 90; })()', 60000, 'the progress bar');
      await slow.screenshot('loading-844x390.png');
      await slow.close();
      await send('Target.disposeBrowserContext', { browserContextId: firstVisit });

      for (const [w, h] of [[390, 844], [844, 390]]) {
        const shot = await openTab(w, h);
        const ms = await load(shot, '?seed=5');
        console.log(`first frame ${ms.toFixed(0)} ms (${w}x${h})`);
        await sleep(1500);
        await shot.screenshot(`menu-${w}x${h}.png`);
        await load(shot, '?autoplay&seed=5');
        await sleep(6000);
        await shot.screenshot(`level-${w}x${h}.png`);
        // Turned round while playing: the page and the game lay themselves out again.
        await shot.send('Emulation.setDeviceMetricsOverride',
                        { width: h, height: w, deviceScaleFactor: 3, mobile: true });
        await sleep(1000);
        await shot.screenshot(`level-${w}x${h}-turned.png`);
        await shot.close();
      }
    }

    if (step(6)) {
      // 6. the web app on a phone, both ways round: installable, plays offline after the first visit, the
      //    page's own controls fingertip-sized, upright a full prompt to turn the phone, and a canvas of no
      //    more pixels than the screen has.
      for (const [w, h] of [[844, 390], [390, 844]]) {
        const where = `${w}x${h}`;
        const app = await openTab(w, h);
        await load(app, '?seed=1');
        await app.until('navigator.serviceWorker.controller !== null', 60000, 'the offline copy taking over');
        const { installabilityErrors: errors } = await app.send('Page.getInstallabilityErrors');
        check(errors.length === 0, `the browser can install it at ${where} ` +
              `(${errors.map((e) => e.errorId).join(', ') || 'no installability errors'})`);
        const page = await app.eval(`(() => {
          const size = (e) => { const b = e.getBoundingClientRect(); return [b.width, b.height]; };
          const canvas = document.getElementById('canvas');
          const turn = document.getElementById('turn');
          const full = document.getElementById('fullscreen');
          const middle = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
          return { canvas: canvas.width * canvas.height, screen: innerWidth * innerHeight * devicePixelRatio ** 2,
                   turn: !turn.hidden, turnSize: size(turn), turnText: parseFloat(getComputedStyle(turn).fontSize),
                   turnOnTop: middle !== null && middle.closest('#turn') !== null,
                   full: !full.hidden, fullSize: size(full), page: [innerWidth, innerHeight] };
        })()`);
        check(page.canvas <= page.screen * 1.001, `the canvas draws no more pixels than the screen has at ${where} ` +
              `(${page.canvas} of ${Math.round(page.screen)})`);
        if (w > h) {
          check(!page.turn && page.full && Math.min(...page.fullSize) >= 44,
                `sideways: the game, and a fullscreen button of ${page.fullSize.join('x')} CSS px (at least 44)`);
        } else {
          check(page.turn && page.turnOnTop && page.turnSize[0] >= page.page[0] && page.turnSize[1] >= page.page[1] &&
                page.turnText >= 12, `upright: a full prompt to turn the phone over the whole page, its text ` +
                `${page.turnText} CSS px (at least 12)`);
        }
        await app.screenshot(`app-${where}.png`);
        if (w > h) {
          // The game's own buttons, shown or not, on the menu and then in a level, in CSS pixels.
          const small = async () => (await app.eval(`(() => {
            const c = document.getElementById('canvas');
            const ratio = c.width / c.getBoundingClientRect().width;
            return JSON.parse(Module.UTF8ToString(Module._cratefall_controls()))
              .filter((b) => Math.min(b.w, b.h) / ratio < 44)
              .map((b) => b.name + ' ' + (b.w / ratio).toFixed(0) + 'x' + (b.h / ratio).toFixed(0));
          })()`));
          const onMenu = await small();
          const play = await controlAt(app, ...playButton);
          await app.touch('touchStart', [play]);
          await sleep(80);
          await app.touch('touchEnd', []);
          await app.until('JSON.parse(Module.UTF8ToString(Module._cratefall_controls()))' +
                          '.some((b) => b.name === "PauseButton")', 30000, 'the level');
          const inLevel = await small();
          check(onMenu.length === 0 && inLevel.length === 0, 'every button of the menu, its panels, the level and ' +
                `its panels is at least 44 CSS px each way (${[...onMenu, ...inLevel].join(', ') || 'none smaller'})`);
          // Turned upright in play: the run pauses behind the prompt (its Resume button shows).
          const resumeShown = 'JSON.parse(Module.UTF8ToString(Module._cratefall_controls()))' +
                              '.some((b) => b.name === "ResumeButton" && b.shown)';
          const playing = !(await app.eval(resumeShown));
          await app.send('Emulation.setDeviceMetricsOverride', { width: h, height: w, deviceScaleFactor: 3, mobile: true });
          await app.until(resumeShown, 10000, 'the run pausing');
          await app.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: 3, mobile: true });
          check(playing, 'a run turned upright pauses behind the prompt');
        }
        // Offline: the reload comes from the offline copy, and the game draws and runs.
        await app.send('Network.enable');
        await app.send('Network.emulateNetworkConditions',
                       { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        const offlineFrame = await load(app, '?seed=2');
        await framesPass(app, 30);
        check(true, `offline, a reload plays at ${where} (first frame after ${offlineFrame.toFixed(0)} ms)`);
        await app.send('Network.emulateNetworkConditions',
                       { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        check(app.errors.length === 0, `no script errors at ${where}${app.errors.length ? ': ' + app.errors[0] : ''}`);
        await app.close();
      }

      // A first visit with nothing kept, on a 10 Mbit/s line with 40 ms of latency: what goes over the wire
      // until the first frame, and when that frame comes. The offline copy that follows is checked with the
      // server file by file and comes from the browser's cache.
      const { browserContextId } = await send('Target.createBrowserContext');
      const cold = await openTab(844, 390, 3, browserContextId);
      await cold.send('Network.enable');
      await cold.send('Network.emulateNetworkConditions',
                      { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
      bytesSent = 0;
      const coldFrame = await load(cold, '?seed=1');
      const beforeFrame = bytesSent;
      const arrived = await cold.eval('["cratefall.wasm", "cratefall.data", "cratefall.js"].map((f) => { const e =' +
                                      ' performance.getEntriesByName(new URL(f, location.href).href)[0];' +
                                      ' return e ? f + " " + e.responseEnd.toFixed(0) + " ms" : f + " ?"; }).join(", ")');
      console.log(`first visit: downloads done at ${arrived}`);
      const stages = await cold.eval('JSON.stringify(window.cratefall.times || {})');
      console.log(`first visit: stages over at ${Object.entries(JSON.parse(stages)).map(([k, v]) => `${k} ${v} ms`).join(', ')}`);
      await cold.until('navigator.serviceWorker.controller !== null', 60000, 'the offline copy taking over');
      await sleep(500);
      const withCopy = bytesSent;
      const mb = (n) => (n / 1e6).toFixed(2);
      console.log(`first visit at 10 Mbit/s, 40 ms: first frame after ${coldFrame.toFixed(0)} ms, ` +
                  `${mb(beforeFrame)} MB sent until then, ${mb(withCopy - beforeFrame)} MB more for the offline copy`);
      check(beforeFrame <= 2.5e6, `a first visit transfers at most 2.5 MB (${mb(beforeFrame)} MB)`);
      check(withCopy - beforeFrame < 0.1e6, `the offline copy is not downloaded again (${mb(withCopy - beforeFrame)} MB)`);
      // A time, not a check: it depends on how busy the machine is (the goal is under 4 s).
      console.log(`first frame on that line after ${(coldFrame / 1000).toFixed(1)} s (goal: under 4 s)`);
      await cold.close();
      await send('Target.disposeBrowserContext', { browserContextId });

      // A new version replaces the offline copy whole: a copy of the site in which the page and the worker
      // changed is served; the next start fetches it beside the old one, the start after that runs it, and
      // only its cache is left. (Only with this check's own server: another one serves what it serves.)
    }
    if (step(6) && !options.url) {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'cratefall-site-'));
      fs.cpSync(options.site, copy, { recursive: true });
      siteRoot = copy;
      const { browserContextId: again } = await send('Target.createBrowserContext');
      const updated = await openTab(844, 390, 1, again);
      await load(updated, '?seed=1');
      await updated.until('navigator.serviceWorker.controller !== null', 60000, 'the first version taking over');
      const before = await updated.eval('caches.keys()');
      for (const f of ['page.js', 'sw.js']) {
        for (const suffix of ['.br', '.gz']) fs.rmSync(path.join(copy, f + suffix), { force: true });
      }
      fs.appendFileSync(path.join(copy, 'page.js'), '\nwindow.cratefallSecondVersion = true;\n');
      const worker = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8');
      fs.writeFileSync(path.join(copy, 'sw.js'), worker.replace(/const version = '([^']*)'/, "const version = '$1-2'"));
      await load(updated, '?seed=1');
      await updated.until('navigator.serviceWorker.getRegistration().then((r) => !!(r && r.waiting))', 60000,
                          'the second version waiting');
      const during = await updated.eval('window.cratefallSecondVersion === true');
      await load(updated, '?seed=1');
      await updated.until('window.cratefallSecondVersion === true', 60000, 'the second version running');
      await framesPass(updated, 30);
      const after = await updated.eval('caches.keys()');
      check(before.length === 1 && !during && after.length === 1 && after[0] !== before[0],
            `a new version replaces the offline copy at the next start (${before} -> ${after})`);
      await updated.close();
      await send('Target.disposeBrowserContext', { browserContextId: again });
      siteRoot = path.resolve(options.site);
      fs.rmSync(copy, { recursive: true, force: true });
    }
    if (step(7) && fs.existsSync(options.linux)) {
      // 7a. recorded in the browser, played back on Linux
      const tab = await openTab(844, 390, 1);
      const seconds = 120;
      const summary = await browserRun(tab, `?headless&autoplay&seed=${options.seed}&seconds=${seconds}&locale=en_US`,
                                       'autoplay:', 300);
      const kept = await browserReplays(tab);
      const last = kept['last-Game.cfreplay'];
      check(last !== undefined, `the browser kept its run (${Object.keys(kept).join(', ') || 'nothing'}; ${summary})`);
      if (last) {
        const v = linuxVerifies(last, 'browser-recorded.cfreplay');
        check(v.ok, `a run recorded in the browser (${kb(last.length)}) verifies on Linux: ${v.said}`);
        if (options['keep-replay']) fs.writeFileSync(options['keep-replay'], last);
      }
      // 7b. recorded on Linux, played back in the browser
      const played = await browserRun(tab, '?headless&replay=replay-under-check.cfreplay&locale=en_US', 'replay:', 120);
      check(played.endsWith(': verified'),
            `a run recorded on Linux (${path.basename(options.fixture)}) verifies in the browser: ${played}`);
      check(tab.errors.length === 0, `no script errors in the replay runs${tab.errors.length ? ': ' + tab.errors[0] : ''}`);
      await tab.close();
    } else if (step(7)) {
      console.log(`replays across the builds skipped: no Linux program at ${options.linux}`);
    }

    if (step(8) && Number(options.series) > 0 && fs.existsSync(options.linux)) {
      // 8. a series of seeds, long runs, both builds
      const seconds = Number(options['series-seconds']);
      const tab = await openTab(844, 390, 1);
      let agreed = 0;
      for (let seed = 1; seed <= Number(options.series); ++seed) {
        const t0 = Date.now();
        const level = (seed - 1) % 4;  // every level in turn
        const args = ['--headless', '--autoplay', '--seed', String(seed), '--seconds', String(seconds), '--locale', 'en_US',
                      '--level', String(level)];
        const summary = await browserRun(tab, `?headless&autoplay&seed=${seed}&seconds=${seconds}&locale=en_US&level=${level}`,
                                         'autoplay:', seconds + 120);
        const browserKept = await browserReplays(tab);
        const browserSeconds = (Date.now() - t0) / 1000;
        const native = linux(args);
        const names = [...new Set([...Object.keys(browserKept), ...Object.keys(native.replays)])].sort();
        const same = names.length > 0 &&
          names.every((n) => browserKept[n] && native.replays[n] && browserKept[n].equals(native.replays[n]));
        const verified = names.filter((n) => browserKept[n]).map((n) => linuxVerifies(browserKept[n], `series-${seed}-${n}`));
        const ok = summary === native.out && same && verified.length > 0 && verified.every((v) => v.ok);
        if (ok) ++agreed;
        console.log(`seed ${seed}: ${ok ? 'agree' : 'DIFFER'} (browser ${browserSeconds.toFixed(1)} s): ${summary}; ` +
                    names.map((n) => `${n} ${browserKept[n] ? kb(browserKept[n].length) : 'missing'}` +
                              `${same ? '' : browserKept[n] && native.replays[n] && browserKept[n].equals(native.replays[n]) ? ' same' : ' differs'}`).join(', ') +
                    (summary === native.out ? '' : `; Linux: ${native.out}`) +
                    verified.filter((v) => !v.ok).map((v) => `; Linux playback: ${v.said}`).join(''));
      }
      check(agreed === Number(options.series), `${agreed} of ${options.series} seeds x ${seconds} s agree between the ` +
            'browser and Linux builds (summary, recordings byte for byte, Linux verifies the browser\'s)');
      await tab.close();
    }

    if (step(10)) {
      // 10. the browser's numbers against ICU's, and its spelling of accented letters
      const rows = fs.readFileSync(options.numbers, 'utf8').split('\n')
        .filter((l) => l && !l.startsWith('#')).map((l) => l.split('\t'));
      const unescape = (t) => (t || '').replace(/\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})/g,
                                                 (m, a, b) => String.fromCodePoint(parseInt(a || b, 16)));
      const tab = await openTab(844, 390, 1);
      await load(tab, '?seed=1&locale=en_US');
      const asked = rows.map((r) => r.slice(0, 3).join('\t')).join('\n');
      const answers = (await tab.eval(`Module.ccall("cratefall_number_forms", "string", ["string"], [${JSON.stringify(asked)}])`))
        .split('\n');
      // A fifth column is the browser's text where its newer locale data is known to differ from ICU's.
      const wanted = rows.map((r) => unescape(r.length > 4 ? r[4] : r[3]));
      const differ = rows.map((r, i) => [r, i]).filter(([, i]) => answers[i] !== wanted[i])
        .map(([r, i]) => `${r[0]} ${r[1]} ${r[2]}: browser ${JSON.stringify(answers[i])}, wanted ${JSON.stringify(wanted[i])}`);
      const known = rows.filter((r) => r.length > 4).length;
      check(rows.length > 100 && differ.length === 0, `the browser formats ${rows.length} numbers as ICU does on Linux ` +
            `(${known} known to differ in the browser's newer locale data)` +
            `${differ.length ? `: ${differ.length} differ: ${differ.slice(0, 5).join('; ')}` : ''}`);
      const names = [['Nguy\u1EC5n', 'Nguyen'], ['Zo\u00EB', 'Zoe'], ['\u01C4or\u0111e', '\u01C4or\u0111e'],
                     ['Se\u0301bastien', 'Sebastien'], ['\u5C71\u7530', '\u5C71\u7530']].map(([a, b]) => [unescape(a), unescape(b)]);
      const spelled = await tab.eval(`${JSON.stringify(names.map((n) => n[0]))}.map((n) =>` +
                                     ' Module.ccall("cratefall_latin_spelling", "string", ["string"], [n]))');
      const wrong = names.map((n, i) => [n, i]).filter(([n, i]) => spelled[i] !== n[1]).map(([n, i]) => `${n[0]} -> ${spelled[i]}`);
      check(wrong.length === 0, `the browser takes the accents off letters the font may lack (${wrong.join(', ') || 'Nguyễn -> Nguyen'})`);
      check(tab.errors.length === 0, `no script errors in the number check${tab.errors.length ? ': ' + tab.errors[0] : ''}`);
      await tab.close();
    }

    const serverProgram = path.join(path.dirname(options.linux), 'cratefall-server');
    if (step(9) && fs.existsSync(serverProgram)) {
      // 9. a slow server never holds a frame
      const origin = new URL(base).origin;
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'cratefall-board-'));
      const real = spawn(serverProgram, ['--listen', '127.0.0.1:0', '--db', `sqlite:${path.join(folder, 'board.db')}`,
                                         '--allow-origin', origin], { stdio: ['ignore', 'pipe', 'pipe'] });
      let said = '';
      real.stdout.on('data', (d) => { said += d; });
      real.stderr.on('data', (d) => { said += d; });
      const realExited = new Promise((resolve) => real.once('exit', resolve));
      const held = new Set();  // requests the relay holds now
      let relayed = 0;
      let relay = null;
      let tab = null;
      try {
        const end = Date.now() + 20000;
        while (!/listening on [0-9.]+:(\d+)/.test(said) && Date.now() < end && real.exitCode === null) await sleep(100);
        const match = /listening on [0-9.]+:(\d+)/.exec(said);
        if (!match) throw new Error(`cratefall-server did not start: ${said.trim().split('\n').pop() || 'no word'}`);
        const realPort = Number(match[1]);
        // The relay: each request waits HoldMs, then goes on to the real server, its answer back as it came.
        const HoldMs = 3000;
        let nextRequest = 0;
        relay = http.createServer((req, res) => {
          if (relayed >= 200) { res.writeHead(503).end(); return; }  // bounded, whatever the game does
          ++relayed;
          const id = ++nextRequest;
          const body = [];
          req.on('data', (chunk) => body.push(chunk));
          req.on('end', () => {
            held.add(id);
            setTimeout(() => {
              held.delete(id);
              const onward = http.request({ host: '127.0.0.1', port: realPort, method: req.method, path: req.url,
                                            headers: req.headers, timeout: 30000 }, (answer) => {
                res.writeHead(answer.statusCode, answer.headers);
                answer.pipe(res);
              });
              onward.on('error', () => res.destroy());
              onward.end(Buffer.concat(body));
            }, HoldMs);
          });
        });
        await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
        const relayUrl = `http://127.0.0.1:${relay.address().port}`;

        tab = await openTab(844, 390, 1);
        await tab.send('Page.navigate', { url: 'about:blank' });
        await tab.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
        await load(tab, `?autoplay&seed=${options.seed}&seconds=40&locale=en_US&server=${encodeURIComponent(relayUrl)}`);
        // A request the relay holds, and the frames drawn while it still holds it.
        const waitEnd = Date.now() + 60000;
        while (held.size === 0 && Date.now() < waitEnd) await sleep(20);
        check(held.size > 0, `the game asked the server something (${relayed} requests)`);
        const holding = [...held];
        const before = await tab.eval('window.cratefall.frames');
        await sleep(1200);
        const after = await tab.eval('window.cratefall.frames');
        const stillHeld = holding.some((id) => held.has(id));
        await tab.screenshot('server-held.png');
        check(stillHeld && after - before >= 20,
              `the game draws on while the server holds its request (${after - before} frames in 1.2 s, ` +
              `${stillHeld ? 'still held' : 'answered meanwhile'})`);
        // The run, once played, on the real server's board.
        await tab.until('window.cratefall.lines.some((l) => l.startsWith("autoplay:"))', 240000, 'the autoplay summary');
        const board = async () => new Promise((resolve) => {
          http.get({ host: '127.0.0.1', port: realPort, path: '/v1/leaderboard', timeout: 5000 }, (r) => {
            let text = '';
            r.on('data', (d) => { text += d; });
            r.on('end', () => { try { resolve(JSON.parse(text).entries || []); } catch { resolve([]); } });
          }).on('error', () => resolve([]));
        });
        let entries = [];
        const boardEnd = Date.now() + 60000;
        while ((entries = await board()).length === 0 && Date.now() < boardEnd) await sleep(500);
        check(entries.length === 1 && entries[0].score > 0,
              `the run played reached the server through the slow relay (${JSON.stringify(entries[0] || 'no entry')}, ` +
              `${relayed} requests relayed)`);
        // Nothing at all where the server should be: a port that was just closed.
        const gone = http.createServer();
        await new Promise((resolve) => gone.listen(0, '127.0.0.1', resolve));
        const deadPort = gone.address().port;
        await new Promise((resolve) => gone.close(resolve));
        await load(tab, `?autoplay&seed=${options.seed}&locale=en_US&server=${encodeURIComponent(`http://127.0.0.1:${deadPort}`)}`);
        const start = await tab.eval('window.cratefall.frames');
        await sleep(3000);
        const drawn = (await tab.eval('window.cratefall.frames')) - start;
        check(drawn >= 60, `the game draws on with no server where its address points (${drawn} frames in 3 s)`);
        check(tab.errors.length === 0, `no script errors in the server runs${tab.errors.length ? ': ' + tab.errors[0] : ''}`);
      } finally {
        if (tab) await tab.close();
        if (relay) {
          relay.closeAllConnections?.();
          relay.close();
        }
        real.kill('SIGTERM');
        await Promise.race([realExited, sleep(5000)]);
        if (real.exitCode === null) real.kill('SIGKILL');
        fs.rmSync(folder, { recursive: true, force: true });
      }
    } else if (step(9)) {
      console.log(`the server runs skipped: no server program at ${serverProgram}`);
    }
  }
} catch (error) {
  check(false, `${error.message}`);
  if (browserLog) console.error(browserLog.split('\n').slice(-10).join('\n'));
} finally {
  const exited = new Promise((resolve) => { browser.once('exit', resolve); setTimeout(resolve, 5000); });
  browser.kill();
  await exited;
  server.close();
  try {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });  // a killed tab's report lands late
  } catch (error) {
    console.error(`browser-check: could not remove ${profile}: ${error.message}`);
  }
}

// The download the page makes, as the site's precompressed copies (brotli) send it.
let raw = 0;
let packed = 0;
for (const name of ['index.html', 'page.js', 'page.css', 'cratefall.js', 'cratefall.wasm', 'cratefall.data']) {
  const file = path.join(options.site, name);
  raw += fs.statSync(file).size;
  packed += fs.existsSync(file + '.br') ? fs.statSync(file + '.br').size : zlib.brotliCompressSync(fs.readFileSync(file)).length;
}
const mb = (n) => (n / 1e6).toFixed(2);
const took = ((Date.now() - started) / 1000).toFixed(0);
console.log(`download: ${mb(raw)} MB, ${mb(packed)} MB with brotli; checks took ${took} s`);
console.log(`browser: ${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
