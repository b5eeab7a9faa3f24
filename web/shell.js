// The page around the game: the loading screen, the address's options, the save folder in the
// browser's storage, touch and the back gesture, sound after the first touch, the page going
// hidden, and window.hookrun for tests.
'use strict';
window.Module = window.Module || {};
(function () {
  const loading = document.getElementById('loading');
  const statusLine = document.getElementById('status');
  const fill = document.getElementById('fill');
  const canvas = document.getElementById('canvas');

  function fail(text) {
    loading.classList.remove('gone');
    loading.classList.add('failed');
    statusLine.textContent = text;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('hookrun needs WebAssembly, which this browser does not offer. Try a current browser.');
    return;
  }
  const probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    fail('hookrun needs WebGL, which this browser has turned off or does not offer.');
    return;
  }

  // The address's query chooses what the command line chooses; main checks every value.
  const SAVES = '/save';
  const args = ['--assets', '/assets', '--font', '/fonts/Comfortaa-Bold.ttf', '--size', '720x1280',
                '--data-dir', SAVES];
  const query = new URLSearchParams(location.search);
  for (const name of ['ads', 'services', 'seed', 'scene']) {
    if (query.has(name)) args.push('--' + name, query.get(name));
  }
  if (query.get('autoplay') === '1') args.push('--autoplay');

  // --- the save folder -----------------------------------------------------------------------
  // IndexedDB through IDBFS: read once before main starts, written back after the game's
  // commits (web.cpp asks at most about once a second, and at once when the page is hidden).
  // When it cannot be read, nothing is ever written back either: a save that exists but could
  // not be read this time must not be replaced by a fresh one.
  // One page per save, as one game per save folder on desktop: each page holds its own copy of
  // the save, so a second one writing it back would undo the first's purchases or make
  // diamonds. The first page holds a Web Lock for as long as it lives; a page that cannot get it
  // reads the save, plays with its changes in memory and shows that progress is not being saved.
  // A reload waits a moment for the page it replaces to let the lock go.
  const kLockWaitMs = 1500;
  function takeSaveLock() {
    if (!navigator.locks || !window.AbortController) return Promise.resolve(true);  // nothing to share it with
    return new Promise((resolve) => {
      const gaveUp = new AbortController();
      const timer = setTimeout(() => gaveUp.abort(), kLockWaitMs);
      navigator.locks.request('hookrun-save', {signal: gaveUp.signal}, () => {
        clearTimeout(timer);
        resolve(true);
        return new Promise(() => {});  // held until the page goes
      }).catch(() => resolve(false));
    });
  }
  let ownsSave = true;
  let savesUsable = false;
  let flushing = false;
  let flushAgain = false;
  function mountSaves() {
    return new Promise((resolve) => {
      FS.mkdir(SAVES);
      let idb = null;
      try {
        idb = window.indexedDB;
      } catch (e) {
        // a browser that refuses even to say
      }
      if (!idb) {
        refuseSaves('this browser offers no IndexedDB here');  // emscripten's IDBFS would abort
        resolve();
        return;
      }
      try {
        FS.mount(FS.filesystems.IDBFS, {}, SAVES);
      } catch (e) {
        refuseSaves(e);
        resolve();
        return;
      }
      try {
        FS.syncfs(true, (err) => {
          if (err) refuseSaves(err);
          else if (!ownsSave) refuseSaves('another page of the game is using the save');
          else savesUsable = true;
          resolve();
        });
      } catch (e) {
        refuseSaves(e);
        resolve();
      }
    });
  }
  function refuseSaves(why) {
    Module.hookrunSavesFailing = true;
    console.warn('hookrun: browser storage is not available, progress is not being saved:', String(why));
  }
  Module.hookrunFlushSaves = function () {
    if (!savesUsable) return;
    if (flushing) {
      flushAgain = true;
      return;
    }
    flushing = true;
    const done = (err) => {
      flushing = false;
      Module.hookrunSavesFailing = !!err;
      if (err) console.warn('hookrun: writing to browser storage failed:', String(err));
      if (flushAgain) {
        flushAgain = false;
        Module.hookrunFlushSaves();
      }
    };
    try {
      FS.syncfs(false, done);
    } catch (e) {
      done(e);
    }
  };
  Module.hookrunFlushing = () => flushing || flushAgain;
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});

  // --- the game running ----------------------------------------------------------------------
  let started = false;
  let lastError = '';
  let firstFrameAt = null;
  Module.hookrunStarted = function () {
    started = true;
    armBack();
  };
  Module.hookrunFirstFrame = function () {
    firstFrameAt = performance.now();
    loading.classList.add('gone');
  };
  Module.hookrunEnded = function () {
    started = false;
    fail('hookrun has ended. Reload the page to play again.');
  };
  document.addEventListener('visibilitychange', () => {
    if (started) Module._hookrun_page_hidden(document.visibilityState === 'hidden' ? 1 : 0);
  });
  window.addEventListener('pagehide', () => {
    if (started) Module._hookrun_page_hidden(1);
  });

  // The back gesture or button leaves a history entry of ours: the game takes it as its back
  // key and the entry is put back for the next one.
  let backArmed = false;
  function armBack() {
    if (backArmed) return;
    history.pushState({hookrun: 'back'}, '');
    backArmed = true;
  }
  window.addEventListener('popstate', () => {
    if (!started) return;
    backArmed = false;
    Module._hookrun_back();
    armBack();
  });

  // Browsers start sound only after a gesture: SDL's audio context is resumed on the first one.
  function firstGesture() {
    const sdl = Module.SDL2;
    const ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
    if (ctx && ctx.state === 'running') {
      for (const type of ['pointerdown', 'touchend', 'keydown']) window.removeEventListener(type, firstGesture, true);
    }
    if (started) armBack();  // an entry made after a gesture is one a phone's back does not skip
  }
  for (const type of ['pointerdown', 'touchend', 'keydown']) window.addEventListener(type, firstGesture, true);

  // No scrolling, pinching, double-tap zoom, pull-to-refresh or long-press menu on the page.
  const stop = (e) => e.preventDefault();
  document.addEventListener('touchmove', stop, {passive: false});
  document.addEventListener('dblclick', stop);
  document.addEventListener('gesturestart', stop);
  document.addEventListener('contextmenu', stop);

  window.hookrun = {
    // The headless dump of the current frame; every screenRect in canvas pixels.
    state: () => (started ? JSON.parse(UTF8ToString(Module._hookrun_state())) : null),
    started: () => started,
    // Milliseconds from the start of the page's navigation to the end of the first drawn frame.
    firstFrameMs: () => firstFrameAt,
    savesFailing: () => !!Module.hookrunSavesFailing,
    flushing: () => Module.hookrunFlushing(),
  };

  Object.assign(Module, {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      lastError = text;
      console.warn(text);
    },
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
      if (text) statusLine.textContent = m ? 'Loading…' : text.replace('...', '…');
    },
    onRuntimeInitialized: () => {
      fill.style.width = '100%';
      statusLine.textContent = 'Starting…';
      takeSaveLock().then((owns) => {
        ownsSave = owns;
        return mountSaves();
      }).then(() => {
        const code = Module.callMain(args);
        // main returns only when it did not start the game: a bad option in the address.
        if (!started) fail('hookrun could not start: ' + (lastError || 'exit code ' + code));
      });
    },
    onAbort: (what) => fail('hookrun stopped: ' + what),
  });

  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('hookrun: offline copy unavailable:', String(e)));
  }
  const script = document.createElement('script');
  script.src = 'hookrun.js';
  script.onerror = () => fail('hookrun could not be loaded. Check the connection and reload.');
  document.body.appendChild(script);
})();
