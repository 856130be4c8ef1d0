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
//  5. with --screenshots, takes pictures of the menu and a level in play at 390x844 and 844x390.
// Prints the time to the first frame and the gzipped download size.
//
//   node tests/web/browser-check.mjs --site build/web/site --out build/web/check \
//        [--seed 3] [--seconds 20] [--expect "autoplay: ..."] [--screenshots] [--url http://127.0.0.1:8000/]
//        [--steps 1,3]                               only these of the checks above
//        [--lang ru]                                 the browser's language (the page's and the game's)
//   node tests/web/browser-check.mjs --measure 9     only the time to the first frame, median of 9 loads
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const options = { site: 'build/web/site', out: 'build/web/check', seed: '3', seconds: '20', expect: '', url: '',
                  measure: '0', screenshots: false, chromium: process.env.CHROMIUM || 'chromium', steps: '1,2,3,4,5',
                  lang: '' };
for (let i = 2; i < process.argv.length; ++i) {
  const name = process.argv[i].replace(/^--/, '');
  if (name === 'screenshots') options.screenshots = true;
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
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  const root = path.resolve(options.site);
  const file = path.resolve(root, '.' + path.posix.normalize(name === '/' ? '/index.html' : name));
  if (!file.startsWith(root + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  fs.readFile(file, (error, data) => {
    if (error) { res.writeHead(404).end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    res.end(data);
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
async function openTab(width, height, ratio = 3) {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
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

// Where a control sits on the page: the canvas keeps the game's 1280x720 reference layout, scaled by
// the shorter side, and anchors stick to the canvas edges.
async function controlAt(tab, anchor, offset) {
  const r = await tab.eval('(() => { const b = document.getElementById("canvas").getBoundingClientRect();' +
                           ' return [b.left, b.top, b.width, b.height]; })()');
  const [left, top, w, h] = r;
  // The game lays its interface out in a 16:9 picture, letterboxed inside the canvas.
  const scale = Math.min(w / 1280, h / 720);
  const [areaW, areaH] = [1280 * scale, 720 * scale];
  const [areaLeft, areaTop] = [left + (w - areaW) / 2, top + (h - areaH) / 2];
  return [areaLeft + anchor[0] * areaW + offset[0] * scale, areaTop + areaH - (anchor[1] * areaH + offset[1] * scale)];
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

const started = Date.now();
try {
  await send('Target.setDiscoverTargets', { discover: false });
  if (Number(options.measure) > 0) {
    const times = [];
    for (let i = 0; i < Number(options.measure); ++i) {
      const tab = await openTab(844, 390);
      times.push(await load(tab, '?seed=1'));
      await tab.close();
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
      const slow = await openTab(844, 390);
      await slow.send('Network.enable');
      await slow.send('Network.emulateNetworkConditions',
                      { offline: false, latency: 50, downloadThroughput: 1e6, uploadThroughput: 1e6 });
      await slow.send('Page.navigate', { url: base });
      await slow.until('(() => { const w = parseFloat(document.getElementById("progress").style.width);' +
                       ' return w > 20 && w < 90; })()', 60000, 'the progress bar');
      await slow.screenshot('loading-844x390.png');
      await slow.close();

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

// The download, as a server that compresses would send it.
let raw = 0;
let packed = 0;
for (const name of fs.readdirSync(options.site)) {
  const data = fs.readFileSync(path.join(options.site, name));
  raw += data.length;
  packed += zlib.gzipSync(data, { level: 9 }).length;
}
const mb = (n) => (n / 1e6).toFixed(2);
const took = ((Date.now() - started) / 1000).toFixed(0);
console.log(`download: ${mb(raw)} MB, ${mb(packed)} MB gzipped; checks took ${took} s`);
console.log(`browser: ${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
