// The page around the game: loading and its progress, messages in words
// instead of a blank canvas, keyboard focus, full screen, telling the game
// when the page is hidden, the pause cue, and the end with its way to start
// again. The game itself is tolvane.js/.wasm, its files data.js/tolvane.data
// (made by web/build.sh); its settings are kept by store.js.
'use strict';

(function() {
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var status = document.getElementById('status');
  var cue = document.getElementById('cue');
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
        stop('The game has ended. The best score could not be kept: ' + error.message + '.', true);
      });
    },
    tolvaneStore: window.tolvaneStore,
    onTolvanePaused: function(paused) {
      cue.hidden = !paused || ended;
    },
    onAbort: function(what) {
      stop('The game stopped: ' + (errorLines.join('\n') || what));
    },
    tolvaneNotice: note,
  };
  window.Module = Module;

  // F's choice, saved, is for the next start, as on the desktop; browsers
  // allow full screen only in answer to the player, so it comes with the
  // first key or click.
  function armFullScreenChoice() {
    var settings = Module.tolvaneReadSettings && Module.tolvaneReadSettings();
    if (!settings || settings.split('\n')[0].trim() !== '1') return;
    function go(event) {
      if (event.type === 'keydown' && event.key === 'Escape') return;
      document.removeEventListener('keydown', go, true);
      canvas.removeEventListener('mousedown', go, true);
      showFullScreen();
    }
    document.addEventListener('keydown', go, true);
    canvas.addEventListener('mousedown', go, true);
  }

  function showFullScreen() {
    if (canvas.requestFullscreen && !document.fullscreenElement) {
      canvas.requestFullscreen().catch(function() {});
    }
    focusGame();
  }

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
  // at once until it has (the title sleeps mid-frame too), so that this
  // happens before this handler returns: a closing tab gets no later turn.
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
    stop('The game stopped: ' + (event.message || 'an error in the page'));
  });

  if (typeof WebAssembly !== 'object') {
    stop('This browser cannot run Tolvane: it has no WebAssembly.');
    return;
  }

  // Every download starts at once (index.html preloads them): the script,
  // the WebAssembly (compiled as it streams in), the data package and its
  // loader. The progress counts the bytes of all of them; it reads complete
  // only once the game has drawn its first frame. The data's loader runs
  // once the data is in, the game's script after it.
  var build = JSON.parse(document.getElementById('build').textContent);
  var sizes = build.sizes;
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

  // The body of `name`, counted as it arrives, as a stream.
  function counted(name) {
    return fetch(name).then(function(response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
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

  function failed(name) {
    return function(error) {
      stop('Tolvane could not be loaded: ' + name + ' did not download (' + error.message + ').');
      throw error;
    };
  }

  function bytes(name) {
    return counted(name).then(function(stream) {
      return new Response(stream).arrayBuffer();
    }).catch(failed(name));
  }

  function text(name) {
    return bytes(name).then(function(buffer) { return new TextDecoder().decode(buffer); });
  }

  function run(source, name) {
    var script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    script.dataset.name = name;
    return new Promise(function(resolve) {
      script.onload = resolve;
      document.body.appendChild(script);
    });
  }

  var compiled = counted('tolvane.wasm').then(function(stream) {
    return WebAssembly.compileStreaming(
        new Response(stream, {headers: {'Content-Type': 'application/wasm'}}));
  }).catch(failed('tolvane.wasm'));
  var data = bytes('tolvane.data');
  var dataLoader = text('data.js');
  var game = text('tolvane.js');

  Module.instantiateWasm = function(imports, receive) {
    compiled.then(function(module) {
      return WebAssembly.instantiate(module, imports).then(function(instance) {
        receive(instance, module);
      });
    }).catch(function(error) {
      stop('The game stopped: ' + error.message);
    });
    return {};
  };
  Module.onFirstFrame = function() {
    if (!ended) say('');
    keepOffline();
  };
  say('Loading…');
  Promise.all([data, dataLoader]).then(function(both) {
    Module.getPreloadedPackage = function() { return both[0]; };
    return run(both[1], 'data.js');
  }).then(function() {
    return game;
  }).then(function(source) {
    return run(source, 'tolvane.js');
  }).catch(function() { /* said by failed() */ });

  // Offline after one visit (sw.js keeps this build's files), set up once
  // the game runs, so that it takes nothing from the load. A newer build
  // found at a later visit is loaded beside this one; as this page has all
  // it needs by then, the newer one takes over at once, for the next start.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(function(registration) {
      function newer() {
        if (!navigator.serviceWorker.controller || !registration.waiting) return;
        news.textContent = 'A newer version has been loaded: it starts next time.';
        registration.waiting.postMessage('take over');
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
