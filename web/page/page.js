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
  function watchPadStart() {
    if (!navigator.getGamepads) return;
    var held = true;  // a Start held at the end must be let go first
    (function poll() {
      var pressed = Array.prototype.some.call(navigator.getGamepads(), function(pad) {
        return pad && pad.mapping === 'standard' && pad.buttons[9] && pad.buttons[9].pressed;
      });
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
