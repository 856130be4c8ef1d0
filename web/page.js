// The page around the game: checks the browser, sizes the canvas, shows the download, unlocks the
// sound on the first touch, keeps the saved progress in the browser's storage, and starts the program.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const statusText = document.getElementById('status');
  const turn = document.getElementById('turn');
  const problem = document.getElementById('problem');
  const saveFolder = '/save';

  function fail(text) {
    problem.textContent = text;
    problem.hidden = false;
    loading.classList.add('done');
    console.error('cratefall: ' + text);
  }

  // --- what this browser must have -------------------------------------------------------------------
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Cratefall needs WebAssembly, which this browser does not have or has switched off. ' +
         'A current Chrome, Firefox, Safari or Edge runs it.');
    return;
  }
  const probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    fail('Cratefall needs WebGL to draw, which this browser does not have or has switched off. ' +
         'Turning on hardware acceleration in the browser settings usually brings it back.');
    return;
  }

  // --- the canvas: as large as the screen allows, at a landscape shape ------------------------------
  // The game lays itself out for any landscape shape from 4:3 to 2.4:1; outside that, bars.
  const narrowest = 4 / 3;
  const widest = 2.4;
  function layout() {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const portrait = h > w;
    let cw = w;
    let ch = h;
    if (portrait) {
      ch = Math.round(w / (16 / 9));  // a 16:9 band across the middle
    } else if (w / h > widest) {
      cw = Math.round(h * widest);
    } else if (w / h < narrowest) {
      ch = Math.round(w / narrowest);
    }
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    turn.hidden = !portrait;
  }
  // Registered before the program's own resize handler, which reads the size set here.
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  layout();

  // --- flags for the program, from the page's address -----------------------------------------------
  // ?autoplay&seed=3&seconds=20 runs the built-in player for 20 s of game time at a steady 60 frames a
  // second, so that the same seed gives the same run as `cratefall --headless`.
  const query = new URLSearchParams(window.location.search);
  const args = ['--data-dir', saveFolder];
  if (query.has('autoplay')) args.push('--autoplay');
  if (query.has('play')) args.push('--play');
  for (const name of ['seed', 'seconds', 'frames', 'locale']) {
    const value = query.get(name);
    if (value !== null && /^[A-Za-z0-9_.-]{1,32}$/.test(value)) args.push('--' + name, value);
  }
  if (query.has('seconds') || query.has('frames') || query.has('steady')) args.push('--steady');
  // ?server=http://127.0.0.1:8080 plays on that Cratefall server's shared board (it must allow this
  // page's origin: cratefall-server --allow-origin).
  const server = query.get('server');
  if (server !== null && /^https?:\/\/[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?\/?$/.test(server)) {
    args.push('--services', 'url=' + server);
  }

  // --- saved progress: the preferences database lives in the browser's IndexedDB -------------------
  let savesLoaded = false;
  let syncing = false;
  let again = false;
  function flush() {
    if (!window.Module || !Module.FS || !Module.IDBFS || !savesLoaded) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.error('cratefall: saving progress failed: ' + error);
      if (again) { again = false; flush(); }
    });
  }
  // Every store the game makes (a best, a payout, an unlock) is sent on to the browser's storage at the
  // end of its frame: a sync started only when the tab closes is cut off with the page.
  let written = '';
  function savesWritten() {
    let state = '';
    try {
      for (const name of Module.FS.readdir(saveFolder)) {
        if (name === '.' || name === '..') continue;
        const info = Module.FS.stat(saveFolder + '/' + name);
        state += name + ':' + info.size + ':' + info.mtime.getTime() + '/';
      }
    } catch (e) {
      return written;  // nothing to compare yet
    }
    return state;
  }
  function flushWhenWritten() {
    if (!savesLoaded) return;
    const now = savesWritten();
    if (now !== written) {
      written = now;
      flush();
    }
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);
  window.addEventListener('beforeunload', flush);
  setInterval(flush, 10000);  // and whatever a frame could not tell, within ten seconds

  // --- sound may only start after the player touched the page ---------------------------------------
  // A hidden tab is silent: the game pauses when it loses the page, and so does its sound.
  let hiddenSound = false;  // the page put the sound to sleep when it was hidden
  function audioContext() {
    const sdl = window.Module && Module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext : null;
  }
  function unlockAudio() {
    const context = audioContext();
    if (context && context.state === 'suspended' && document.visibilityState !== 'hidden') context.resume();
  }
  document.addEventListener('visibilitychange', function () {
    const context = audioContext();
    if (!context) return;
    if (document.visibilityState === 'hidden') {
      if (context.state === 'running') {
        hiddenSound = true;
        context.suspend();
      }
    } else if (hiddenSound) {
      hiddenSound = false;
      context.resume();
    }
  });
  for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown']) {
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });
  }
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // --- the download: the program and its data, as one bar ------------------------------------------
  const parts = { wasm: [0, 0], data: [0, 0] };
  function downloaded(part, loaded, total) {
    parts[part] = [Math.min(loaded, total || loaded), total];
    const all = parts.wasm[1] + parts.data[1];
    const share = all > 0 ? (parts.wasm[0] + parts.data[0]) / all : 0;
    progress.style.width = (100 * share).toFixed(1) + '%';
    statusText.textContent = share < 1 ? 'Loading… ' + Math.floor(100 * share) + '%' : 'Starting…';
  }

  // --- the program -----------------------------------------------------------------------------------
  const lines = [];  // what the program printed, for the browser check
  window.cratefall = { lines: lines, firstFrame: 0, frames: 0, flush: flush };

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { lines.push(text); console.log(text); },
    printErr: function (text) { console.warn(text); },
    preRun: [function () {
      Module.FS.mkdir(saveFolder);
      Module.FS.mount(Module.IDBFS, {}, saveFolder);
      Module.addRunDependency('saved-progress');
      Module.FS.syncfs(true, function (error) {
        if (error) console.error('cratefall: reading saved progress failed: ' + error);
        savesLoaded = true;
        written = savesWritten();  // what the storage already holds
        Module.removeRunDependency('saved-progress');
      });
    }],
    setStatus: function (text) {
      // "Downloading data... (loaded/total)" while the data bundle comes in.
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) {
        downloaded('data', Number(m[1]), Number(m[2]));
      } else if (text) {
        statusText.textContent = 'Starting…';
      }
    },
    // The program itself is the larger part of the download: counted as it streams in, and compiled
    // while it does.
    instantiateWasm: function (imports, receive) {
      fetch('cratefall.wasm').then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        const total = Number(response.headers.get('Content-Length')) || 0;
        const reader = response.body.getReader();
        let loaded = 0;
        const counted = new ReadableStream({
          pull: function (controller) {
            return reader.read().then(function (part) {
              if (part.done) {
                controller.close();
                return;
              }
              loaded += part.value.length;
              downloaded('wasm', loaded, total);
              controller.enqueue(part.value);
            });
          },
        });
        const body = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
        return WebAssembly.instantiateStreaming(body, imports);
      }).then(function (result) {
        receive(result.instance, result.module);
      }).catch(function (error) {
        fail('The game could not be downloaded (' + error + '). Check the connection and reload.');
      });
      return {};
    },
    postMainLoop: function () {
      window.cratefall.frames += 1;
      flushWhenWritten();
      if (window.cratefall.firstFrame === 0) {
        window.cratefall.firstFrame = performance.now();
        progress.style.width = '100%';
        loading.classList.add('done');
        canvas.focus();
      }
    },
    onAbort: function (what) { fail('Cratefall stopped: ' + what); },
  };

  const script = document.createElement('script');
  script.src = 'cratefall.js';
  script.async = true;
  script.onerror = function () { fail('The game could not be downloaded. Check the connection and reload.'); };
  document.body.appendChild(script);
})();
