// Emscripten JavaScript library of the web build (--js-library): what the
// built-in SDL 1.2 lacks or does differently from the desktop's, and the
// page's side of src/platform/*_web.cpp. Functions named as in
// library_sdl.js replace those.

mergeInto(LibraryManager.library, {
  // A title frame sleeps twice, its own 50 ms before its flip and the
  // frame's pace after it, and each yield to the browser costs about as
  // much as a tenth of the frame. A sleep with no flip since the last yield
  // is therefore owed rather than slept: the game's clock counts it as
  // passed at once, and the next sleep yields for both. The frame lasts as
  // long and the game reads the same times; only its picture reaches the
  // canvas that much sooner. At most one sleep is owed at a time, so that
  // sleeps with no flip between them still yield every other time. What
  // a sleep ended early by an input left unslept (`early`, SDL_Delay) is
  // owed too, apart: it is no sleep of the frame under way, whose own
  // sleep before its flip is still owed, not slept, so that no input
  // comes between what the frame read and what it shows.
  $TOLVANE_SLEEP: {owed: 0, early: 0, flipped: false, ticks: 0, wake: null, deadline: 0, due: 0},

  // The game's clock, its owed sleep included. Never backwards: a sleep
  // ended early (a hidden page, below) leaves what was owed unslept.
  SDL_GetTicks__deps: ['$SDL', '$TOLVANE_SLEEP'],
  SDL_GetTicks: function() {
    var now = (Date.now() - SDL.startTime + TOLVANE_SLEEP.owed + TOLVANE_SLEEP.early) | 0;
    TOLVANE_SLEEP.ticks = Math.max(TOLVANE_SLEEP.ticks, now);
    return TOLVANE_SLEEP.ticks;
  },

  // SDL_Init as library_sdl.js has it, without its `unload` listener: that
  // event is deprecated and keeps the page out of the back-and-forward
  // cache, and the game quits through none of SDL's events. The page saves
  // at pagehide and visibilitychange instead (web/page/page.js).
  SDL_Init__deps: ['$zeroMemory', '$TOLVANE_INPUT'],
  SDL_Init__proxy: 'sync',
  SDL_Init__sig: 'ii',
  SDL_Init: function(initFlags) {
    SDL.startTime = Date.now();
    SDL.initFlags = initFlags;
    if (!Module['doNotCaptureKeyboard']) {
      var keyboardListeningElement = Module['keyboardListeningElement'] || document;
      keyboardListeningElement.addEventListener('keydown', SDL.receiveEvent);
      keyboardListeningElement.addEventListener('keyup', SDL.receiveEvent);
      keyboardListeningElement.addEventListener('keypress', SDL.receiveEvent);
      window.addEventListener('focus', SDL.receiveEvent);
      window.addEventListener('blur', SDL.receiveEvent);
      document.addEventListener('visibilitychange', SDL.receiveEvent);
    }
    ['pointerdown', 'pointerup', 'keydown', 'keyup'].forEach(function(type) {
      window.addEventListener(type, TOLVANE_INPUT, {passive: true});
    });
    SDL.keyboardState = _malloc(0x10000);
    zeroMemory(SDL.keyboardState, 0x10000);
    // SDL's event for each of the page's, numbered as src/platform/web_bits.h
    // has them.
    var types = SDL.DOMEventToSDLEvent;
    types['keydown'] = @kSdlKeyDown@;
    types['keyup'] = @kSdlKeyUp@;
    types['keypress'] = @kSdlTextInput@;
    types['mousedown'] = @kSdlMouseButtonDown@;
    types['mouseup'] = @kSdlMouseButtonUp@;
    types['mousemove'] = @kSdlMouseMotion@;
    types['wheel'] = @kSdlMouseWheel@;
    types['touchstart'] = @kSdlFingerDown@;
    types['touchend'] = @kSdlFingerUp@;
    types['touchmove'] = @kSdlFingerMotion@;
    types['resize'] = @kSdlVideoResize@;
    types['visibilitychange'] = @kSdlWindowEvent@;
    types['focus'] = @kSdlWindowEvent@;
    types['blur'] = @kSdlWindowEvent@;
    types['joystick_axis_motion'] = @kSdlJoyAxisMotion@;
    types['joystick_button_down'] = @kSdlJoyButtonDown@;
    types['joystick_button_up'] = @kSdlJoyButtonUp@;
    return 0;
  },

  // SDL_Delay: yields to the browser (ASYNCIFY), and wakes `ms` later on
  // average. Browser timers fire late, by a millisecond and more under load,
  // which would slow the game below its desktop pace: each timer is set
  // early by the lateness the recent ones had (a running correction of the
  // signed error, so that early and late wakes even out). A hidden page may
  // end the sleep at once (Module.tolvaneWake), so that the game saves
  // before a closing tab is gone. The sleep under way is TOLVANE_SLEEP.wake,
  // due at TOLVANE_SLEEP.due, when its timer is set to fire; an input
  // (TOLVANE_INPUT) or an animation frame (TOLVANE_ASK_FRAME) may end it.
  SDL_Delay__deps: ['$callUserCallback', '$runtimeKeepalivePush', '$runtimeKeepalivePop',
                    '$TOLVANE_SLEEP'],
  SDL_Delay: function(ms) {
    // Called again as the game resumes (rewinding), when only the sleep
    // is to end.
    var sleep = TOLVANE_SLEEP;
    if (Asyncify.state === Asyncify.State.Normal) {
      if (ms > 0 && !sleep.flipped && sleep.owed === 0) {
        sleep.owed = ms;
        return;
      }
      ms += sleep.owed + sleep.early;
      sleep.owed = 0;
      sleep.early = 0;
      sleep.flipped = false;
    }
    Asyncify.handleSleep(function(wakeUp) {
      var lead = Module.tolvaneTimerLead || 0;
      var deadline = performance.now() + ms;
      var timer;
      // 'timer': due (its own timer, or a frame drawn after it was due),
      // and its lateness corrects the next timers; 'hidden': ended at once;
      // 'input': ended early, and what was left of it is owed.
      function wake(how) {
        if (sleep.wake !== wake) return;
        sleep.wake = null;
        // A timer that has fired needs no clearing.
        if (timer) clearTimeout(timer);
        Module.tolvaneWake = null;
        var error = performance.now() - deadline;
        if (how === 'timer') {
          Module.tolvaneTimerLead = Math.min(10, Math.max(0, lead + 0.1 * error));
        } else if (how === 'input') {
          sleep.early = Math.max(0, -error);
        }
        runtimeKeepalivePop();
        callUserCallback(wakeUp);
      }
      runtimeKeepalivePush();
      sleep.wake = wake;
      sleep.deadline = deadline;
      sleep.due = deadline - lead;
      Module.tolvaneWake = function() { wake('hidden'); };
      timer = setTimeout(function() { timer = 0; wake('timer'); }, Math.max(0, ms - lead));
    });
  },

  // After an input event, while a frame that the page asked for is not yet
  // drawn, Chromium holds back every task of the page, the sleep's timer
  // among them, until that frame is drawn: up to a display frame (16.7 ms)
  // past the timer's time, a frame of the game lost at every touch or key.
  // The game asks for a frame at nearly every flip (its putImageData). Two
  // things that Chromium does not hold back end the sleep instead: an
  // animation frame, asked for as each input is handled, wakes a sleep
  // that is due by then, in the very frame that the input held back; and
  // an input that comes within TOLVANE_INPUT_WAKE ms of the sleep's end
  // wakes the game at once, the rest of the sleep owed to the next (the
  // game's clock counts it as passed, SDL_GetTicks). Either way the frame
  // comes at most about half a display frame early or late, and the game
  // keeps its pace. With no input nothing is held back, and the page asks
  // for no animation frame: each would cost a frame of the page's own, its
  // commit and compositing, which a desynchronized canvas (page.js) skips.
  $TOLVANE_FRAME: {asked: false},
  $TOLVANE_ASK_FRAME__deps: ['$TOLVANE_FRAME', '$TOLVANE_SLEEP'],
  $TOLVANE_ASK_FRAME: function() {
    if (TOLVANE_FRAME.asked) return;
    TOLVANE_FRAME.asked = true;
    requestAnimationFrame(function() {
      TOLVANE_FRAME.asked = false;
      var sleep = TOLVANE_SLEEP;
      if (sleep.wake && performance.now() >= sleep.due) sleep.wake('timer');
    });
  },
  $TOLVANE_INPUT_WAKE: 8,
  // Listening on the window, after the page's own listeners (touch.js,
  // SDL's keys) have told the game of the input: passive, it holds nothing
  // up. The frame it asks for is the one the input holds tasks back for:
  // either one the page had asked for already, or this one.
  $TOLVANE_INPUT__deps: ['$TOLVANE_ASK_FRAME', '$TOLVANE_SLEEP', '$TOLVANE_INPUT_WAKE'],
  $TOLVANE_INPUT: function() {
    TOLVANE_ASK_FRAME();
    var sleep = TOLVANE_SLEEP;
    if (sleep.wake && sleep.deadline - performance.now() <= TOLVANE_INPUT_WAKE) {
      sleep.wake('input');
    }
  },

  // Every surface's pixels live in the module's memory, 32 bits of red,
  // green, blue and alpha a pixel, where the game's own blits (CopyOpaque,
  // BlendOver) compose the frame as on the desktop; the page's canvas gets
  // the finished frame at the flip, in one putImageData. A surface's canvas
  // is read once, when its pixels are first wanted (an image the browser
  // has just decoded), and never written: a lock costs nothing.
  $TOLVANE_PIXELS__deps: ['$SDL', 'malloc', '$TOLVANE_CANVAS'],
  $TOLVANE_PIXELS: function(surf) {
    var data = SDL.surfaces[surf];
    if (!data.buffer) {
      data.buffer = _malloc(data.width * data.height * 4);
      {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'data.buffer', 'void*') }}};
    }
    if (!data.tolvaneInMemory) {
      data.tolvaneInMemory = true;
      HEAPU8.set(data.ctx.getImageData(0, 0, data.width, data.height).data, data.buffer);
    }
    return data;
  },

  // Each surface's canvas is read back once (TOLVANE_PIXELS), and SDL hands
  // a freed surface's canvas on to the next surface, where it is read again:
  // every canvas of SDL's pool is made with the context that is read fast,
  // before SDL asks it for one (its options are those of the first ask).
  $TOLVANE_CANVAS__deps: ['$SDL'],
  $TOLVANE_CANVAS__postset: 'TOLVANE_CANVAS();',
  $TOLVANE_CANVAS: function() {
    var make = SDL.makeSurface;
    SDL.makeSurface = function(width, height, flags, usePageCanvas) {
      if (!usePageCanvas && SDL.canvasPool.length === 0) {
        var canvas = document.createElement('canvas');
        canvas.getContext('2d', {willReadFrequently: true});
        SDL.canvasPool.push(canvas);
      }
      return make.apply(SDL, arguments);
    };
  },

  SDL_LockSurface__deps: ['$TOLVANE_PIXELS'],
  SDL_LockSurface: function(surf) {
    TOLVANE_PIXELS(surf).locked++;
    return 0;
  },

  SDL_UnlockSurface: function(surf) {
    var data = SDL.surfaces[surf];
    if (data.locked > 0) data.locked--;
  },

  // The colour is SDL_MapRGB's: the pixel's four bytes as one number.
  SDL_FillRect__deps: ['$TOLVANE_PIXELS'],
  SDL_FillRect: function(surf, rect, color) {
    var data = SDL.surfaces[surf];
    var whole = {x: 0, y: 0, w: data.width, h: data.height};
    var r = SDL.intersectionOfRects(data.clipRect || whole, rect ? SDL.loadRect(rect) : whole);
    r = SDL.intersectionOfRects(whole, r);
    // A fill of the whole surface (the new screen's) leaves nothing of its
    // canvas to read back first.
    if (r.w === data.width && r.h === data.height) data.tolvaneInMemory = true;
    TOLVANE_PIXELS(surf);
    for (var y = r.y; y < r.y + r.h; ++y) {
      var first = (data.buffer >> 2) + y * data.width + r.x;
      HEAP32.fill(color, first, first + r.w);
    }
    return 0;
  },

  // The desktop converts images to the display's format without their alpha
  // channel: every pixel opaque, in the colour the file holds.
  SDL_DisplayFormat__deps: ['$TOLVANE_PIXELS'],
  SDL_DisplayFormat: function(surf) {
    var from = TOLVANE_PIXELS(surf);
    var copy = SDL.makeSurface(from.width, from.height, 0, false, 'copy:' + from.source);
    // Every byte of the copy is written below: its blank canvas is not
    // read back first.
    SDL.surfaces[copy].tolvaneInMemory = true;
    var to = TOLVANE_PIXELS(copy);
    var bytes = from.width * from.height * 4;
    HEAPU8.copyWithin(to.buffer, from.buffer, from.buffer + bytes);
    for (var i = to.buffer + 3; i < to.buffer + bytes; i += 4) HEAPU8[i] = 255;
    return copy;
  },

  // The start loads the game's images one after another, each decoded and
  // read back from its canvas: on a slow phone that is a second or more in
  // one task, which blocks the page. Each image is therefore loaded in
  // tasks of its own (ASYNCIFY_IMPORTS in web/Web.cmake): the load sleeps
  // while the browser decodes the image, reads it in the task that follows,
  // and yields again before the game goes on with it, so that the read-back
  // and the game's work that follows (for the title, its first frames) are
  // apart. The yield is a message to the page itself, which, unlike a
  // timer, is never held back.
  $TOLVANE_YIELD: function(wakeUp) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() {
      channel.port1.close();
      callUserCallback(wakeUp);
    };
    channel.port2.postMessage(null);
  },
  // The image as the browser decodes it away from the page's thread
  // (createImageBitmap), from the file's bytes; the title, which the page
  // decodes from its WebP (web/page/page.js), as the page left it. The
  // package's loader decodes none (web/build.sh packs without Emscripten's
  // preload plugins): it would decode every image on the page's thread in
  // one task. The first load sets every PNG of its folder decoding at once,
  // so that the game's loads, one after another, wait for one decode at
  // most.
  $TOLVANE_DECODING: {},
  $TOLVANE_DECODE__deps: ['$FS', '$PATH', '$TOLVANE_DECODING'],
  $TOLVANE_DECODE: function(name) {
    var decoding = TOLVANE_DECODING;
    var ready = Module['preloadedImages'];
    function decode(path) {
      var image = Promise.resolve().then(function() {
        return createImageBitmap(new Blob([FS.readFile(path)], {type: 'image/png'}));
      });
      image.catch(function() {});  // said, if ever loaded, by the game
      return image;
    }
    if (!decoding.started) {
      decoding.started = true;
      var folder = PATH.dirname(name);
      try {
        FS.readdir(folder).forEach(function(file) {
          var path = PATH.join2(folder, file);
          if (/\.png$/i.test(file) && !ready[path]) decoding[path] = decode(path);
        });
      } catch (e) { /* no such folder: the load below fails */ }
    }
    if (ready[name]) return Promise.resolve(ready[name]);
    var image = decoding[name] || decode(name);
    delete decoding[name];
    return image;
  },
  // The decoded image copied to its surface's canvas, and read.
  $TOLVANE_READ_IMAGE__deps: ['$TOLVANE_PIXELS'],
  $TOLVANE_READ_IMAGE: function(name, image) {
    var surf = SDL.makeSurface(image.width, image.height, 0, false, 'load:' + name);
    var ctx = SDL.surfaces[surf].ctx;
    ctx.globalCompositeOperation = 'copy';
    ctx.drawImage(image, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
    if (image.close) image.close();
    TOLVANE_PIXELS(surf);
    return surf;
  },
  // The name is read before the sleep, while the caller's string is sure
  // to be there; the game resumes with the surface, or 0 for a file that
  // is missing or does not decode.
  IMG_Load__deps: ['$TOLVANE_DECODE', '$TOLVANE_READ_IMAGE', '$TOLVANE_YIELD', '$callUserCallback', '$PATH_FS'],
  IMG_Load: function(filename) {
    var name = Asyncify.state === Asyncify.State.Normal ? PATH_FS.resolve(UTF8ToString(filename)) : '';
    return Asyncify.handleSleep(function(wakeUp) {
      TOLVANE_DECODE(name).then(function(image) {
        return TOLVANE_READ_IMAGE(name, image);
      }).catch(function() {
        return 0;
      }).then(function(surf) {
        TOLVANE_YIELD(function() { wakeUp(surf); });
      });
    });
  },

  // The frame goes to the page's canvas only when it differs from the one
  // it shows, as a title that has faded in does not; the count of presented
  // frames (bench/web.sh) counts every flip, and the first ends the page's
  // loading message. Module.tolvaneHanded counts the frames handed over.
  // The canvas takes the frame straight from the module's memory. A copy
  // of the frame handed over is kept to compare the next one with; after
  // a run of new frames (play) only every fourth is kept, and the frame
  // after it compared, since a copy of the whole frame costs the page more
  // than the comparison does: a frame that stands still is then handed over
  // at most four times more.
  $TOLVANE_PRESENT: function(surf) {
    var data = SDL.surfaces[surf];
    if (!data || !data.tolvaneInMemory) return;
    var count = data.width * data.height;
    // The views are made again only when the module's memory has grown.
    if (!data.tolvaneFrame || data.tolvaneFrame.buffer !== HEAPU8.buffer) {
      data.tolvaneFrame = new Int32Array(HEAPU8.buffer, data.buffer, count);
      data.tolvaneImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, data.buffer, count * 4),
                                        data.width, data.height);
      data.tolvaneWas = data.tolvaneWas || new Int32Array(count);
    }
    var frame = data.tolvaneFrame;
    var was = data.tolvaneWas;
    // What precedes the first difference is in the copy already.
    var from = 0;
    if (data.tolvaneKept) {
      while (from < count && was[from] === frame[from]) ++from;
      if (from === count) {
        data.tolvaneFresh = 0;
        return;
      }
    }
    var fresh = data.tolvaneFresh = (data.tolvaneFresh || 0) + 1;
    data.tolvaneKept = fresh < 8 || fresh % 4 === 0;
    if (data.tolvaneKept) was.set(from > 0 ? frame.subarray(from) : frame, from);
    data.ctx.putImageData(data.tolvaneImage, 0, 0);
    Module.tolvaneHanded = (Module.tolvaneHanded || 0) + 1;
  },

  // The touch controls show what they hold as of this frame
  // (web/page/touch.js), drawn with it.
  SDL_Flip__deps: ['$TOLVANE_PRESENT', '$TOLVANE_SLEEP', '$TOLVANE_TOUCH', '$TOLVANE_ASK_FRAME'],
  SDL_Flip: function(surf) {
    TOLVANE_SLEEP.flipped = true;
    TOLVANE_TOUCH.taken = 0;
    if (window.tolvaneTouchShow && window.tolvaneTouchShow()) TOLVANE_ASK_FRAME();
    Module.tolvaneFrames = (Module.tolvaneFrames || 0) + 1;
    TOLVANE_PRESENT(surf);
    if (Module.tolvaneFrames === 1 && Module.onFirstFrame) Module.onFirstFrame();
    return 0;
  },

  // The built-in TTF_OpenFont never reads the file and never fails, and the
  // text then comes out in the browser's default serif face. This one fails
  // as SDL_ttf does when the file is missing or is no font, and otherwise
  // adds the file's face to the page's fonts under the family name that
  // library_sdl.js draws text with (the path), waiting until it is ready.
  TTF_OpenFont__deps: ['$PATH', '$FS', '$callUserCallback'],
  TTF_OpenFont: function(filename, size) {
    var path = PATH.normalize(UTF8ToString(filename));
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return 0;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var face = new FontFace(path, bytes);
      // As from a timer: an exit() further on ends the run quietly.
      face.load().then(function() {
        document.fonts.add(face);
        var id = SDL.fonts.length;
        SDL.fonts.push({name: path, size: size});
        callUserCallback(function() { wakeUp(id); });
      }, function() {
        callUserCallback(function() { wakeUp(0); });
      });
    });
  },

  // Text as SDL_ttf draws it on the desktop, where the built-in one differs:
  // whole-pixel advances (the canvas spaces Liberation Mono's 24 px glyphs
  // 14.4 px apart, FreeType 14), the baseline at the font's ascent in a
  // surface of the font's height, and "Solid" as no smoothing: each pixel
  // is in the colour or transparent.
  TTF_RenderText_Solid__deps: ['$TTF_RENDER'],
  TTF_RenderText_Solid: function(font, text, color) {
    return TTF_RENDER(font, UTF8ToString(text) || ' ', SDL.loadColorToCSSRGB(color));
  },
  // The surface is marked colour-keyed (SDL_SRCCOLORKEY), as the desktop's
  // is: its transparent pixels are left out of every blit (BlendOver). Its
  // canvas is the kept rendering's, shared and never drawn on again (so
  // not one of the pool's, which SDL.freeSurface would hand on).
  $TTF_RENDER__deps: ['$TOLVANE_PIXELS', '$TTF_DRAW'],
  $TTF_RENDER: function(font, text, css) {
    var fontData = SDL.fonts[font];
    // The score line is drawn anew every frame, mostly the same text: the
    // last few renderings are kept and copied.
    var key = fontData.name + '|' + fontData.size + '|' + css + '|' + text;
    var cache = SDL.tolvaneTextCache = SDL.tolvaneTextCache || [];
    var found = null;
    for (var c = 0; c < cache.length && !found; ++c) {
      if (cache[c].key === key) found = cache[c];
    }
    if (!found) {
      found = TTF_DRAW(fontData, text, css);
      found.key = key;
      cache.unshift(found);
      while (cache.length > 4) {
        var dropped = cache.pop();
        if (dropped.surf) SDL.freeSurface(dropped.surf);
      }
    }
    // The game frees the line it drew and asks for it again the next
    // frame: a kept rendering keeps its surface as well, with a reference
    // of its own (SDL_FreeSurface then only drops the game's), and hands
    // it out again once the game has let it go, as a new one would be.
    if (found.surf) {
      var refcount = found.surf + {{{ C_STRUCTS.SDL_Surface.refcount }}};
      if ({{{ makeGetValue('refcount', '0', 'i32') }}} === 1) {
        {{{ makeSetValue('refcount', '0', '2', 'i32') }}};
        SDL.surfaces[found.surf].alpha = 255;
        return found.surf;
      }
    }
    // Made as on the page's canvas, so that no canvas of the pool is sized
    // for it, then given the kept rendering's.
    var surf = SDL.makeSurface(found.image.width, found.image.height, @kSdlSrcColorKey@, true, 'text:' + text);
    var data = SDL.surfaces[surf];
    data.canvas = found.canvas;
    data.ctx = found.ctx;
    data.tolvaneInMemory = true;
    HEAPU8.set(found.image.data, TOLVANE_PIXELS(surf).buffer);
    if (!found.surf) {
      found.surf = surf;
      {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.refcount, '2', 'i32') }}};
    }
    return surf;
  },
  // The text's pixels, each in the colour or transparent, and a canvas
  // that shows them.
  $TTF_DRAW: function(fontData, text, css) {
    var ctx = SDL.ttfContext;
    ctx.font = SDL.makeFontString(fontData.size, fontData.name);
    ctx.letterSpacing = '0px';
    if (fontData.ascent === undefined) {
      var metrics = ctx.measureText('0');
      fontData.spacing = Math.round(metrics.width) - metrics.width;
      fontData.ascent = Math.ceil(metrics.fontBoundingBoxAscent);
      fontData.height = fontData.ascent + Math.floor(metrics.fontBoundingBoxDescent) + 1;
    }
    ctx.letterSpacing = fontData.spacing + 'px';
    var w = Math.max(1, Math.round(ctx.measureText(text).width));
    var h = fontData.height;
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    var g = canvas.getContext('2d', {willReadFrequently: true});
    g.font = ctx.font;
    g.letterSpacing = ctx.letterSpacing;
    g.fillStyle = css;
    g.textBaseline = 'alphabetic';
    g.fillText(text, 0, fontData.ascent);
    var image = g.getImageData(0, 0, w, h);
    var d = image.data;
    for (var i = 3; i < d.length; i += 4) d[i] = d[i] >= 128 ? 255 : 0;
    g.putImageData(image, 0, 0);
    return {image: image, canvas: canvas, ctx: g};
  },

  // After every replaced file (storage_web.cpp): the settings file goes to
  // the page's store (web/page/store.js), which issues its first write at
  // once, before this returns: a closing tab gets no later turn.
  // Module.tolvanePersisted settles when the save has been kept or has
  // failed, with the reason.
  tolvane_persist_files__deps: ['$FS'],
  tolvane_persist_files: function() {
    var store = Module.tolvaneStore;
    var bytes;
    try {
      bytes = FS.readFile('/@CONFIG_FOLDER@/@SETTINGS_FILE@');
    } catch (e) {
      return;
    }
    var saved = store ? store.save(bytes) : Promise.reject(new Error('the page has no storage'));
    Module.tolvanePersisted = saved;
    saved.catch(function() {});  // the page says why, when the game ends
  },

  // fsync: the files live in memory until tolvane_persist_files copies them to
  // IndexedDB. Emscripten's own fsync syncs the whole IDBFS mount and
  // sleeps until it is done, so that a save in a closing tab would never
  // reach its rename.
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    return 0;
  },

  // The pads through the Gamepad API (src/platform/pad_web.cpp), by the
  // game's table of the standard mapping's numbers (pad_buttons.h), given
  // once at its start: the button of each control of pad.h in its order,
  // Start's place among them and the left stick's axis. The page's watch
  // for Start after the end reads the pads through Module.tolvanePadsHeld.
  // The pads the browser gives, or none: a host's Permissions-Policy
  // (gamepad=()) and a frame embedded without allow="gamepad" make
  // getGamepads() throw, and some browsers return null. The page then
  // plays by keys and touch.
  $TOLVANE_GAMEPADS: function() {
    try {
      var pads = navigator.getGamepads ? navigator.getGamepads() : null;
      return pads && typeof pads.length === 'number' ? pads : [];
    } catch (e) {
      return [];
    }
  },

  tolvane_start_pads__deps: ['$TOLVANE_GAMEPADS'],
  tolvane_start_pads: function(buttons, count, start, stickX) {
    var standard = [];
    for (var c = 0; c < count; ++c) standard.push(HEAP32[(buttons >> 2) + c]);
    // The pads are read only once one has been seen: reading them costs
    // the page a tenth of a millisecond a frame, with or without a pad.
    // The browser tells of a pad by 'gamepadconnected' at its first press;
    // one it already shows is seen at once.
    var seen = false;
    window.addEventListener('gamepadconnected', function() { seen = true; });
    var shown = TOLVANE_GAMEPADS();
    for (var p = 0; p < shown.length; ++p) seen = seen || !!(shown[p] && shown[p].connected !== false);
    // The controls of pad.h held on any pad, as bits, and the stick pushed
    // furthest (-1 .. 1).
    Module.tolvanePadsHeld = function() {
      if (!seen) return {held: 0, stick: 0};
      var pads = TOLVANE_GAMEPADS();
      var held = 0;
      var stick = 0;
      for (var p = 0; p < pads.length; ++p) {
        var pad = pads[p];
        if (!pad || pad.connected === false) continue;
        var buttons = pad.buttons || [];
        for (var c = 0; c < standard.length; ++c) {
          var button = buttons[standard[c]];
          if (button && (button.pressed || button.value > 0.5)) held |= 1 << c;
        }
        var x = Number((pad.axes || [])[stickX]) || 0;
        if (Math.abs(x) > Math.abs(stick)) stick = x;
      }
      return {held: held, stick: stick};
    };
    Module.tolvanePadStart = 1 << start;
  },

  // The held controls in the low 16 bits, the left stick's x (-32768 ..
  // 32767) above them. A pad's first press gives the page's keys to the
  // game too, as a click on it does.
  tolvane_read_pads: function() {
    var pads = Module.tolvanePadsHeld();
    var held = pads.held;
    var stick = pads.stick;
    if (held !== 0 && !Module.tolvanePadUsed) {
      Module.tolvanePadUsed = true;
      if (Module.canvas && document.activeElement !== Module.canvas) Module.canvas.focus();
    }
    var x16 = Math.max(-32768, Math.min(32767, Math.round(stick * 32767)));
    return ((held & @kPadHeldMask@) | ((x16 & 0xFFFF) << @kPadStickShift@)) >>> 0;
  },

  // The page's on-screen controls (web/page/touch.js): the TouchBit's of
  // src/platform/touch.h that a finger holds, and those pressed since the
  // game last took them, which count as held until the frame's flip: a tap
  // that came and went during a sleep is seen by every ask of the next
  // frame, and by no later one.
  $TOLVANE_TOUCH: {taken: 0},
  tolvane_touch_held__deps: ['$TOLVANE_TOUCH'],
  tolvane_touch_held: function() {
    TOLVANE_TOUCH.taken |= window.tolvaneTouchPressed | 0;
    window.tolvaneTouchPressed = 0;
    return (window.tolvaneTouchHeld | TOLVANE_TOUCH.taken) >>> 0;
  },

  // What the page has seen since the last frame: hidden, lost the focus
  // (src/platform/web_bits.h).
  tolvane_take_page_hidden: function() {
    var seen = (Module.tolvanePageHidden ? @kPageHidden@ : 0) |
               (Module.tolvanePageBlurred ? @kPageBlurred@ : 0);
    Module.tolvanePageHidden = false;
    Module.tolvanePageBlurred = false;
    return seen;
  },

  // Whether play is paused and whether it is over, told once a frame
  // (outside_web.cpp): the page hears of each change, and shows it in a
  // frame it asks for (TOLVANE_ASK_FRAME).
  tolvane_show_play_state__deps: ['$TOLVANE_ASK_FRAME'],
  tolvane_show_play_state: function(paused, over) {
    if (Module.tolvanePaused !== !!paused) {
      Module.tolvanePaused = !!paused;
      if (Module.onTolvanePaused) Module.onTolvanePaused(!!paused);
      TOLVANE_ASK_FRAME();
    }
    if (Module.tolvaneGameOver !== !!over) {
      Module.tolvaneGameOver = !!over;
      if (Module.onTolvaneGameOver) Module.onTolvaneGameOver(!!over);
      TOLVANE_ASK_FRAME();
    }
  },
});
