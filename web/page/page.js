// The page around the game: loading and its progress, messages in words
// instead of a blank canvas, keyboard focus, full screen, and telling the
// game when the page is hidden. The game itself is tolvane.js/.wasm, its
// files data.js/tolvane.data (made by web/build.sh).
'use strict';

(function() {
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var again = document.getElementById('again');
  var fullscreen = document.getElementById('fullscreen');
  var errorLines = [];
  var ended = false;

  function say(text, over) {
    message.textContent = text;
    message.classList.toggle('over', !!over);
  }

  function stop(text) {
    ended = true;
    say(text, true);
    again.hidden = false;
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
    setStatus: function(text) {
      if (ended) return;
      // The packager reports "Downloading data... (loaded/total)".
      var m = /\((\d+)\/(\d+)\)/.exec(text);
      if (m) {
        say('Loading… ' + Math.round(m[1] / 1024) + ' of ' + Math.round(m[2] / 1024) + ' KB');
      } else if (text) {
        say('Loading…');
      }
    },
    onRuntimeInitialized: function() {
      say('');
      focusGame();
      armFullScreenChoice();
    },
    onExit: function(status) {
      if (status !== 0) {
        stop(errorLines.join('\n') || 'The game ended with an error (status ' + status + ').');
        return;
      }
      var saved = Module.tolvanePersisted || Promise.resolve();
      saved.then(function() {
        stop('The game has ended. Your best score is saved.');
      }, function() {
        stop('The game has ended, but the browser did not keep the best score.');
      });
    },
    onAbort: function(what) {
      stop('The game stopped: ' + (errorLines.join('\n') || what));
    },
    tolvaneNotice: function(text) { console.warn(text); },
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
  again.addEventListener('click', function() { location.reload(); });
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

  window.addEventListener('error', function(event) {
    stop('The game stopped: ' + (event.message || 'an error in the page'));
  });

  if (typeof WebAssembly !== 'object') {
    stop('This browser cannot run Tolvane: it has no WebAssembly.');
    return;
  }

  // The data package first (it registers its download), then the game.
  function load(src, next) {
    var script = document.createElement('script');
    script.src = src;
    script.onload = next;
    script.onerror = function() {
      stop('Tolvane could not be loaded: ' + src + ' did not download.');
    };
    document.body.appendChild(script);
  }
  say('Loading…');
  load('data.js', function() { load('tolvane.js', function() {}); });
})();
