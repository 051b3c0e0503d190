// The page around the game: loading and its progress, messages in words
// instead of a blank canvas, keyboard focus, full screen, telling the game
// when the page is hidden, the pause cue, and the end with its way to start
// again. The game itself is tolvane.js/.wasm, its files data.js/tolvane.data
// (made by web/build.sh); its settings are kept by store.js.
'use strict';

(function() {
  var canvas = document.getElementById('canvas');
  // Every pixel the game shows is opaque (its images are converted without
  // their alpha), so the canvas is made opaque: the browser need not blend
  // the picture over the page. Desynchronized as well, each frame reaches
  // the screen without a frame of the page's own (its commit and its
  // compositing): with no animation frame asked for at each flip
  // (library.js), a third off the title's CPU and a quarter off play's,
  // at every window size measured (docs/performance.md). Never
  // desynchronized alone: without the opaque canvas it costs more. The
  // module takes the context the canvas has.
  canvas.getContext('2d', {alpha: false, desynchronized: true});
  var message = document.getElementById('message');
  var status = document.getElementById('status');
  var cue = document.getElementById('cue');
  var over = document.getElementById('over');
  var news = document.getElementById('news');
  var again = document.getElementById('again');
  var fullscreen = document.getElementById('fullscreen');
  var errorLines = [];
  var ended = false;

  function say(text, over) {
    message.textContent = text;
    message.classList.toggle('over', !!over);
  }

  // The end: the text goes over the picture (a game that could not start
  // shows none) or, after Esc, beside it, which keeps its last frame
  // readable; Start again takes the focus and the keys.
  function stop(text, beside) {
    ended = true;
    cue.hidden = true;
    over.hidden = true;
    if (beside) {
      say('');
      status.textContent = text;
    } else {
      say(text, true);
    }
    again.hidden = false;
    again.focus();
    watchPadStart();
  }

  // A file of this build that failed to compile or to load: the service
  // worker drops its copy, so that the next start fetches it again.
  function damaged(name) {
    var worker = navigator.serviceWorker && navigator.serviceWorker.controller;
    if (!worker) {
      stop('Tolvane could not be loaded: ' + name + ' did not arrive whole; reload to try again.');
      return;
    }
    worker.postMessage({drop: name});
    console.warn(name + ' failed to compile or to load; its kept copy is dropped.');
    stop('This copy of the game is damaged: reload to fetch it again.');
    keepOffline();
  }

  function startAgain() {
    location.reload();
  }

  // A short word under the picture that goes by itself, such as the store's
  // one notice.
  function note(text) {
    if (!ended && text) status.textContent = text;
  }

  function focusGame() {
    if (document.activeElement !== canvas) canvas.focus();
  }

  var Module = {
    canvas: canvas,
    print: function(text) { console.log(text); },
    // The game's standard error: its fatal messages, shown when it ends.
    printErr: function(text) {
      if (text.trim() !== '') errorLines.push(text.trim());
    },
    onRuntimeInitialized: function() {
      focusGame();
      armFullScreenChoice();
    },
    onExit: function(code) {
      var saved = Module.tolvanePersisted;
      if (code !== 0) {
        stop(errorLines.join('\n') || 'The game ended with an error (status ' + code + ').');
        return;
      }
      if (!saved) {
        stop('The game has ended. The best score could not be kept: the game did not save it.', true);
        return;
      }
      saved.then(function() {
        stop('The game has ended. Your best score is saved.', true);
      }, function(error) {
        // The store's reasons are words without a full stop of their own.
        stop('The game has ended. The best score could not be kept: ' + error.message + '.', true);
      });
    },
    tolvaneStore: window.tolvaneStore,
    onTolvanePaused: function(paused) {
      cue.hidden = !paused || ended;
    },
    // The picture shows only "GAME OVER"; the line says how to go on, with
    // this device's controls (page.css shows the touch screen's or the
    // keyboard's).
    onTolvaneGameOver: function(gameOver) {
      over.hidden = !gameOver || ended;
    },
    // The game's own words when it said any; the browser's are for the
    // console.
    onAbort: function(what) {
      console.warn('The game stopped:', what);
      stop(errorLines.join('\n') || 'The game stopped on an error of its own.');
    },
    tolvaneNotice: note,
  };
  window.Module = Module;

  // F's choice, saved, is for the next start, as on the desktop; browsers
  // allow full screen only in answer to the player, so it comes with the
  // first key, click or tap (touch.js cancels a touch, so a tap brings no
  // mousedown).
  // The game says whether its settings asked for it, once it has opened its
  // screen.
  function armFullScreenChoice() {
    function go(event) {
      var asked = Module.tolvaneAskedFullScreen();
      if (asked === null || (event.type === 'keydown' && event.key === 'Escape')) return;
      document.removeEventListener('keydown', go, true);
      canvas.removeEventListener('mousedown', go, true);
      canvas.removeEventListener('touchend', go, true);
      if (asked) showFullScreen();
    }
    document.addEventListener('keydown', go, true);
    canvas.addEventListener('mousedown', go, true);
    canvas.addEventListener('touchend', go, true);
  }

  // The whole page full screen, laid out for the device as ever: a touch
  // screen keeps its controls beside or below the picture, a desktop the
  // line under it with the pause cue and the game-over line.
  function showFullScreen() {
    var page = document.documentElement;
    if (page.requestFullscreen && document.fullscreenEnabled && !document.fullscreenElement) {
      page.requestFullscreen().catch(function() {});
    }
    focusGame();
  }

  // Not offered where the page may not go full screen (an iframe not
  // allowed to).
  fullscreen.hidden = !document.fullscreenEnabled;
  fullscreen.addEventListener('click', showFullScreen);
  again.addEventListener('click', startAgain);
  // After the end, Enter and Space (which a focused button takes by itself
  // too), a tap or click on the picture, and a pad's Start start again.
  document.addEventListener('keydown', function(event) {
    if (!ended || again.hidden || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    startAgain();
  });
  canvas.addEventListener('pointerup', function() {
    if (ended && !again.hidden) startAgain();
  });
  // The pads as the game reads them (web/library.js).
  function watchPadStart() {
    if (!Module.tolvanePadsHeld) return;
    var held = true;  // a Start held at the end must be let go first
    (function poll() {
      var pressed = (Module.tolvanePadsHeld().held & Module.tolvanePadStart) !== 0;
      if (pressed && !held) {
        startAgain();
        return;
      }
      held = pressed;
      requestAnimationFrame(poll);
    })();
  }
  canvas.addEventListener('mousedown', focusGame);
  window.addEventListener('load', focusGame);

  // A hidden page (another tab, a closed tab or window): the game saves its
  // settings and pauses at the top of its next frame. Its sleeps are ended
  // at once until it has, so that this happens before this handler
  // returns: a closing tab gets no later turn.
  function hidden(event) {
    if (document.visibilityState !== 'hidden' && event.type !== 'pagehide') return;
    Module.tolvanePageHidden = true;
    for (var i = 0; i < 4 && Module.tolvanePageHidden && Module.tolvaneWake; ++i) {
      Module.tolvaneWake();
    }
  }
  document.addEventListener('visibilitychange', hidden);
  window.addEventListener('pagehide', hidden);
  // Keys go elsewhere while the page has no focus: play pauses.
  window.addEventListener('blur', function() { Module.tolvanePageBlurred = true; });

  window.addEventListener('error', function(event) {
    var script = Array.prototype.find.call(document.querySelectorAll('script[data-loading]'),
        function(element) { return element.src === event.filename; });
    if (script && script.dataset.loading) {
      damaged(script.dataset.name);
      return;
    }
    console.warn('The game stopped:', event.message);
    stop('The game stopped on an error in the page.');
  });

  if (typeof WebAssembly !== 'object') {
    stop('This browser cannot run Tolvane: it has no WebAssembly.');
    return;
  }

  // Every download starts at once (index.html preloads them): the script,
  // the WebAssembly (compiled as it streams in), the data package and its
  // loader. The progress counts the bytes of all of them, the two scripts'
  // once they have run; it reads complete only once the game has drawn its
  // first frame. The data's loader runs once the data is in, the game's
  // script after it.
  var build = JSON.parse(document.getElementById('build').textContent);
  var sizes = build.sizes;
  // The title for this kind of device, of those tools/art draws (web/build.sh
  // keeps them out of the data package, as WebP): the page fetches its own
  // alone and hands it to the game as the title the game loads (asPng). A
  // build without it leaves the game to say that its title is missing. The
  // build's titles are web/stamp.py's list: title-KIND.webp is the one of a
  // page whose root has the class KIND (touch.js sets touch), title.webp
  // that of every other.
  var title = Object.keys(build.titles).filter(function(name) {
    var kind = /^title-(\w+)\.webp$/.exec(name);
    return kind && document.documentElement.classList.contains(kind[1]);
  })[0] || 'title.webp';
  var hasTitle = Object.prototype.hasOwnProperty.call(build.titles, title);
  if (hasTitle) sizes[title] = build.titles[title];
  var loaded = {};
  var total = 0;
  Object.keys(sizes).forEach(function(name) { total += sizes[name]; loaded[name] = 0; });

  function progress() {
    if (ended || Module.tolvaneFrames) return;
    var sum = 0;
    Object.keys(loaded).forEach(function(name) { sum += loaded[name]; });
    if (sum >= total) {
      say('Starting…');
    } else {
      say('Loading… ' + Math.floor(sum / 1024) + ' of ' + Math.ceil(total / 1024) + ' KB');
    }
  }

  // An error whose message is words for the page to show as they are.
  function shown(text) {
    var error = new Error(text);
    error.shown = true;
    return error;
  }

  // The body of `name`, counted as it arrives, as a stream. A file the
  // service worker could not give whole comes with its words.
  function counted(name) {
    return fetch(name).then(function(response) {
      if (response.headers.get('Tolvane-Damaged')) {
        return response.text().then(function(text) { throw shown(text); });
      }
      if (!response.ok) throw new Error('the server answered ' + response.status);
      var reader = response.body.getReader();
      return new ReadableStream({
        pull: function(controller) {
          return reader.read().then(function(chunk) {
            if (chunk.done) {
              controller.close();
              return;
            }
            loaded[name] += chunk.value.length;
            progress();
            controller.enqueue(chunk.value);
          });
        },
      });
    });
  }

  // A fetch rejects with the browser's words: a failed download is said as
  // one, and they go to the console.
  function failed(name) {
    return function(error) {
      if (error.shown) {
        // The host may have a newer build by now: it takes over for the
        // next start.
        stop(error.message);
        keepOffline();
      } else if (/^the server answered/.test(error.message)) {
        stop('Tolvane could not be loaded: ' + name + ' did not download (' + error.message + ').');
      } else {
        console.warn(name + ' did not download:', error);
        stop('Tolvane could not be loaded: ' + name + ' did not download; check the network ' +
             'and reload.');
      }
      throw error;
    };
  }

  function bytes(name) {
    return counted(name).then(function(stream) {
      return new Response(stream).arrayBuffer();
    }).catch(failed(name));
  }

  // The page's policy runs scripts from its own address only (no blob:):
  // the element takes the preloaded download. When it cannot, a second ask
  // finds out why: the service worker's words for a damaged copy, or the
  // server's status.
  function run(name) {
    return new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = name;
      script.dataset.name = name;
      script.dataset.loading = 'yes';  // until it has run: an error then is a damaged file
      script.onload = function() {
        delete script.dataset.loading;
        loaded[name] = sizes[name] || 0;
        progress();
        resolve();
      };
      script.onerror = function() {
        counted(name).then(function() { throw new Error('the request failed'); }).catch(reject);
      };
      document.body.appendChild(script);
    }).catch(failed(name));
  }

  var compiled = counted('@WASM_FILE@').catch(failed('@WASM_FILE@')).then(function(stream) {
    return WebAssembly.compileStreaming(
        new Response(stream, {headers: {'Content-Type': 'application/wasm'}}))
        .catch(function(error) {
          damaged('@WASM_FILE@');
          throw error;
        });
  });
  var data = bytes('@DATA_FILE@');
  // The largest width and height of a picture the game takes
  // (kLargestImageSide, src/platform/web_bits.h, as the game has it).
  var LARGEST_IMAGE = @kLargestImageSide@;

  // The width and height that a WebP file's header declares in its first
  // chunk (lossy VP8, lossless VP8L or extended VP8X); none, [0, 0], when
  // it begins as none of these.
  function webpSize(webp) {
    var b = new DataView(webp);
    var word = function(at) { return b.byteLength < at + 4 ? 0 : b.getUint32(at, true); };
    var kind = word(0) === 0x46464952 && word(8) === 0x50424557 ? word(12) : 0;  // RIFF, WEBP
    var bits = word(21);
    return kind === 0x4c385056 ? [(bits & 0x3fff) + 1, (bits >>> 14 & 0x3fff) + 1] :  // VP8L
        kind === 0x58385056 ? [(word(24) & 0xffffff) + 1, (word(26) >>> 8) + 1] :  // VP8X
        kind === 0x20385056 ? [word(26) & 0x3fff, word(28) & 0x3fff] : [0, 0];  // VP8
  }

  // A PNG's signature and the start of its header, which declares `size`:
  // all that the game reads of a picture too large before it refuses it,
  // in its own words, and before any decoder could see it.
  function pngHeader(size) {
    var png = new DataView(new ArrayBuffer(24));
    [0x89504e47, 0x0d0a1a0a, 13, 0x49484452].concat(size).forEach(function(word, i) {
      png.setUint32(4 * i, word);
    });
    return png.buffer;
  }

  // The title comes as lossless WebP, a sixth smaller than its PNG, and the
  // game takes PNGs alone (it checks a picture's file before decoding it):
  // the browser decodes it away from the page's thread, and its pixels go
  // to the game as decoded (IMG_Load takes an image of
  // Module.preloadedImages by name before it decodes a file), with the
  // same pixels written out as a PNG for the game's checks of its file.
  // The title is opaque, so the canvas's premultiplied alpha changes none
  // of them (download.test.mjs compares). One that declares more pixels
  // than the game takes is not decoded at all.
  function decoded(webp) {
    var size = webpSize(webp);
    if (Math.max(size[0], size[1]) > LARGEST_IMAGE) return Promise.resolve({png: pngHeader(size)});
    return createImageBitmap(new Blob([webp], {type: 'image/webp'})).then(function(bitmap) {
      var canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      bitmap.close();
      return new Promise(function(resolve, reject) {
        canvas.toBlob(function(png) {
          if (png) resolve(png.arrayBuffer().then(function(bytes) { return {png: bytes, canvas: canvas}; }));
          else reject(new Error('the title could not be written as a PNG'));
        }, 'image/png');
      });
    }).catch(function(error) {
      damaged(title);
      throw error;
    });
  }
  var titleImage = hasTitle ? bytes(title).then(decoded) : Promise.resolve(null);

  // Run before main, after the data package has made its folders (and
  // Emscripten its table of decoded images): main waits until the title is
  // there.
  function handTitle() {
    Module.addRunDependency('title');
    titleImage.then(function(image) {
      if (image) {
        Module.FS_createDataFile('/@ART_FOLDER@', 'title.png', new Uint8Array(image.png), true, false);
        if (image.canvas) Module.preloadedImages['/@ART_FOLDER@/title.png'] = image.canvas;
      }
      Module.removeRunDependency('title');
    }, function() { /* said by failed() */ });
  }
  // A failure is said once, by failed() or damaged(); those awaited later
  // are not left unhandled meanwhile.
  [compiled, data, titleImage].forEach(function(p) { p.catch(function() {}); });

  // Instantiated in a task of its own: the game's script has just run in
  // this one, and the instance's start (the data package's files, the
  // settings) comes on top of it.
  Module.instantiateWasm = function(imports, receive) {
    compiled.then(function(module) {
      return new Promise(function(resolve) { setTimeout(resolve, 0); }).then(function() {
        return WebAssembly.instantiate(module, imports);
      }).then(function(instance) {
        receive(instance, module);
      });
    }).catch(function(error) {
      if (!ended) damaged('@WASM_FILE@');
    });
    return {};
  };
  Module.onFirstFrame = function() {
    if (!ended) say('');
    keepOffline();
  };
  say('Loading…');
  data.then(function(buffer) {
    Module.getPreloadedPackage = function() { return buffer; };
    return run('@LOADER_FILE@');
  }).then(function() {
    Module.preRun.push(handTitle);
    return run('@GAME_FILE@');
  }).catch(function() { /* said by failed() */ });

  // Offline after one visit (sw.js keeps this build's files), set up once
  // the game runs, so that it takes nothing from the load. A newer build
  // found at a later visit is loaded beside this one; as this page has all
  // it needs by then, the newer one takes over at once, for the next start.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    // The worker keeps this device's title alone (sw.js).
    var worker = 'sw.js?title=' + encodeURIComponent(title);
    navigator.serviceWorker.register(worker, {updateViaCache: 'none'}).then(function(registration) {
      // Said once the newer build has begun to take over: the worker may
      // take a while to wake for the message, and a start before then
      // would still run this build.
      function newer() {
        var waiting = registration.waiting;
        if (!navigator.serviceWorker.controller || !waiting) return;
        waiting.addEventListener('statechange', function() {
          if (waiting.state === 'activating' || waiting.state === 'activated') {
            news.textContent = 'A newer version has been loaded: it starts next time.';
          }
        });
        waiting.postMessage('take over');
      }
      function watch(worker) {
        if (!worker) return;
        worker.addEventListener('statechange', function() {
          if (worker.state === 'installed') newer();
        });
      }
      newer();
      watch(registration.installing);
      registration.addEventListener('updatefound', function() { watch(registration.installing); });
      // A returning page asks for a newer build now rather than when the
      // browser gets round to it.
      if (navigator.serviceWorker.controller) registration.update().catch(function() {});
    }, function(error) {
      console.warn('This page will not play offline: ' + error.message);
    });
  }
})();
