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
  // The unpacked sizes of the two large files, stamped when the site is built: a download that is
  // compressed on the way does not say them.
  const sizes = { wasm: Number('@CRATEFALL_WASM_SIZE@') || 0, data: Number('@CRATEFALL_DATA_SIZE@') || 0 };

  // times: when each stage of the start was over (ms since the page opened), for the browser check.
  window.cratefall = { lines: [], firstFrame: 0, frames: 0, data: null, times: {} };
  function reached(stage) { window.cratefall.times[stage] = Math.round(performance.now()); }

  // The page's own texts in the browser's language, from the game's catalogs (texts.js, made by
  // scripts/translations); the first of the browser's languages that the game speaks wins.
  const spoken = (function () {
    const all = window.cratefallTexts || {};
    for (const asked of navigator.languages || [navigator.language || 'en']) {
      const name = String(asked).replace('-', '_');
      const language = name.split('_')[0].toLowerCase();
      if (language === 'en') return null;
      if (all[name]) return all[name];
      if (all[language]) return all[language];
      if (language === 'pt' && all.pt_BR) return all.pt_BR;
    }
    return null;
  })();
  function tr(text) {
    return spoken && spoken[text] ? spoken[text] : text;
  }
  function fill(pattern, value) {
    return pattern.replace('{0}', function () { return String(value); });
  }
  statusText.textContent = tr('Loading…');
  turn.lastChild.textContent = tr('Turn your phone sideways to play');

  function fail(text) {
    problem.textContent = text;
    problem.hidden = false;
    loading.classList.add('done');
    console.error('cratefall: ' + text);
  }

  // --- what this browser must have -------------------------------------------------------------------
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(tr('Cratefall needs WebAssembly, which this browser does not have or has switched off. ' +
            'A current Chrome, Firefox, Safari or Edge runs it.'));
    return;
  }
  // The download starts at once, while the page checks the rest: the program compiles as it streams in
  // and the data arrives meanwhile.
  const stop = typeof AbortController === 'function' ? new AbortController() : null;
  const parts = { wasm: [0, sizes.wasm], data: [0, sizes.data] };
  function counted(part, response) {
    if (!response.ok) throw new Error('HTTP ' + response.status + ' for ' + response.url);
    if (!response.body || typeof ReadableStream !== 'function') return response;
    const reader = response.body.getReader();
    let loaded = 0;
    const stream = new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (chunk) {
          if (chunk.done) {
            controller.close();
            return;
          }
          loaded += chunk.value.length;  // bytes as they arrive, after any content encoding is undone
          downloaded(part, loaded);
          controller.enqueue(chunk.value);
        });
      },
    });
    return new Response(stream, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } });
  }
  const fetchOptions = stop ? { signal: stop.signal } : {};
  const wasmModule = fetch('cratefall.wasm', fetchOptions).then(function (response) {
    const body = counted('wasm', response);
    if (typeof WebAssembly.compileStreaming === 'function') {
      const typed = new Response(body.body, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.compileStreaming(typed);
    }
    return body.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  }).then(function (module) { reached('compiled'); return module; });
  const dataBytes = fetch('cratefall.data', fetchOptions).then(function (response) {
    return counted('data', response).arrayBuffer();
  }).then(function (bytes) { reached('data'); return bytes; });
  // A failure is reported once, by whoever waits for it first.
  wasmModule.catch(function () {});
  dataBytes.catch(function () {});

  const probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    if (stop) stop.abort();
    fail(tr('Cratefall needs WebGL to draw, which this browser does not have or has switched off. ' +
            'Turning on hardware acceleration in the browser settings usually brings it back.'));
    return;
  }

  // --- the canvas: the whole page ----------------------------------------------------------------
  // The game fills any landscape shape itself. Upright, a phone shows a full prompt to turn it (the
  // game's controls would be too small to press); the canvas stays at the page's size behind it, so
  // it never draws more pixels than the screen has.
  const fullscreenButton = document.getElementById('fullscreen');
  function layout() {
    const w = window.innerWidth;
    const h = window.innerHeight;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    const upright = h > w;
    // Turned upright during a run, the player no longer sees the game: it is told it lost the page,
    // as when the tab is left, so a run in play pauses instead of going on behind the prompt.
    if (upright && turn.hidden && window.cratefall.frames > 0) window.dispatchEvent(new FocusEvent('blur'));
    turn.hidden = !upright;
  }
  // Registered before the program's own resize handler, which reads the size set here.
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  layout();

  // --- fullscreen, on touch devices, where the browser's bars take a large share of the screen ------
  const root = document.documentElement;
  const canFullscreen = !!(root.requestFullscreen || root.webkitRequestFullscreen);
  const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  const installed = window.matchMedia && (window.matchMedia('(display-mode: fullscreen)').matches ||
                                          window.matchMedia('(display-mode: standalone)').matches);
  function isFullscreen() { return !!(document.fullscreenElement || document.webkitFullscreenElement); }
  function showFullscreenButton() {
    fullscreenButton.hidden = !(touch && canFullscreen && !installed && !isFullscreen());
  }
  fullscreenButton.addEventListener('click', function () {
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    Promise.resolve(request.call(root, { navigationUI: 'hide' })).then(function () {
      // Where the browser allows it, a fullscreen game also keeps to landscape.
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      return undefined;
    }).catch(function () {}).then(function () { canvas.focus(); });
  });
  document.addEventListener('fullscreenchange', showFullscreenButton);
  document.addEventListener('webkitfullscreenchange', showFullscreenButton);
  showFullscreenButton();

  // --- offline: a service worker keeps the site after the first visit ------------------------------
  // It is registered once the game draws, so that its copy of the files comes from the browser's cache
  // (checked with the server, not downloaded again) instead of competing with the first download. A
  // version that is waiting takes over when the page opens, before the game starts, and the page loads
  // again with it; one that arrives later waits for the next start.
  const offline = 'serviceWorker' in navigator && window.isSecureContext;
  let reloading = false;
  function keepOffline() {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('cratefall: no offline copy (' + error + ')');
    });
  }
  if (offline) {
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (reloading || window.cratefall.frames > 0) return;
      reloading = true;
      window.location.reload();
    });
    navigator.serviceWorker.getRegistration().then(function (registration) {
      if (registration && registration.waiting && navigator.serviceWorker.controller &&
          window.cratefall.frames === 0) {
        registration.waiting.postMessage('take-over');
      }
    });
  }

  // --- flags for the program, from the page's address -----------------------------------------------
  // ?autoplay&seed=3&seconds=20 runs the built-in player for 20 s of game time at a steady 60 frames a
  // second, so that the same seed gives the same run as `cratefall --headless`.
  const query = new URLSearchParams(window.location.search);
  const args = ['--data-dir', saveFolder];
  if (query.has('autoplay')) args.push('--autoplay');
  if (query.has('play')) args.push('--play');
  // ?headless simulates without drawing, as fast as the page allows (the browser check's long runs).
  if (query.has('headless')) args.push('--headless');
  for (const name of ['seed', 'seconds', 'frames', 'locale', 'level']) {
    const value = query.get(name);
    if (value !== null && /^[A-Za-z0-9_.-]{1,32}$/.test(value)) args.push('--' + name, value);
  }
  if (query.has('seconds') || query.has('frames') || query.has('steady')) args.push('--steady');
  // ?replay=NAME.cfreplay plays back a recorded run fetched from beside the page (with ?headless: as
  // fast as possible, then the summary line says whether it verified).
  const replayName = query.get('replay');
  const replayFile = '/replay.cfreplay';
  const playsReplay = replayName !== null && /^[A-Za-z0-9_.-]{1,64}\.cfreplay$/.test(replayName);
  if (playsReplay) args.push('--replay', replayFile);
  // ?server=http://127.0.0.1:8080 plays on that Cratefall server's shared board (it must allow this
  // page's origin: cratefall-server --allow-origin).
  // A link could name any server, which would then get the player's name and runs: only the page's
  // own origin is taken, or, for a page served from this machine, a server on this machine.
  const server = query.get('server');
  if (server !== null && /^https?:\/\/[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?\/?$/.test(server)) {
    const wanted = new URL(server);
    const local = (host) => host === 'localhost' || /^127\.[0-9.]+$/.test(host);
    if (wanted.origin === location.origin || (local(location.hostname) && local(wanted.hostname))) {
      args.push('--services', 'url=' + server);
    } else {
      console.warn('cratefall: ?server= names another site; the page plays without it');
    }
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
  function downloaded(part, loaded) {
    parts[part][0] = Math.min(loaded, parts[part][1] || loaded);
    const all = parts.wasm[1] + parts.data[1];
    const share = all > 0 ? (parts.wasm[0] + parts.data[0]) / all : 0;
    progress.style.width = (100 * share).toFixed(1) + '%';
    statusText.textContent = share < 1 ? fill(tr('Loading… {0}%'), Math.floor(100 * share)) : tr('Starting…');
  }

  // --- the program -----------------------------------------------------------------------------------
  const lines = window.cratefall.lines;  // what the program printed, for the browser check
  window.cratefall.flush = flush;

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { lines.push(text); console.log(text); },
    printErr: function (text) { console.warn(text); },
    preRun: [function () {
      // The game reads its language as gettext does: the browser's whole list of languages, in order.
      if (Module.ENV && navigator.languages && navigator.languages.length) {
        Module.ENV.LANGUAGE = navigator.languages.map(function (l) { return l.replace('-', '_'); }).join(':');
      }
      Module.FS.mkdir(saveFolder);
      Module.FS.mount(Module.IDBFS, {}, saveFolder);
      Module.addRunDependency('saved-progress');
      if (playsReplay) {
        Module.addRunDependency('replay');
        fetch(replayName).then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        }).then(function (bytes) {
          Module.FS.writeFile(replayFile, new Uint8Array(bytes));
        }).catch(function (error) {
          console.error('cratefall: the replay could not be fetched: ' + error);
        }).finally(function () {
          Module.removeRunDependency('replay');
        });
      }
      Module.FS.syncfs(true, function (error) {
        if (error) console.error('cratefall: reading saved progress failed: ' + error);
        savesLoaded = true;
        written = savesWritten();  // what the storage already holds
        Module.removeRunDependency('saved-progress');
      });
    }],
    setStatus: function (text) {
      if (text) statusText.textContent = tr('Starting…');
    },
    // The data bundle was fetched by the page (see above), before the program's script was added.
    getPreloadedPackage: function () {
      const bytes = window.cratefall.data;
      window.cratefall.data = null;  // the program keeps its own copy
      return bytes;
    },
    instantiateWasm: function (imports, receive) {
      wasmModule.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          reached('instantiated');
          receive(instance, module);
        });
      }).catch(function (error) {
        fail(fill(tr('The game could not be downloaded ({0}). Check the connection and reload.'), error));
      });
      return {};
    },
    postMainLoop: function () {
      window.cratefall.frames += 1;
      flushWhenWritten();
      if (window.cratefall.firstFrame === 0) {
        window.cratefall.firstFrame = performance.now();
        reached('first frame');
        if (offline) setTimeout(keepOffline, 0);
        progress.style.width = '100%';
        loading.classList.add('done');
        canvas.focus();
      }
    },
    onRuntimeInitialized: function () { reached('started'); },
    onAbort: function (what) { fail(fill(tr('Cratefall stopped: {0}'), what)); },
  };

  // The program's script (already on its way, see the page's head) runs once the data is here, since
  // it unpacks the bundle as it starts.
  dataBytes.then(function (bytes) {
    window.cratefall.data = bytes;
    const script = document.createElement('script');
    script.src = 'cratefall.js';
    script.async = true;
    script.onerror = function () { fail(tr('The game could not be downloaded. Check the connection and reload.')); };
    document.body.appendChild(script);
  }).catch(function (error) {
    fail(fill(tr('The game could not be downloaded ({0}). Check the connection and reload.'), error));
  });
})();
