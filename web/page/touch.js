// On-screen controls for touch screens, a button for each touch control
// that dist/keys.tsv names, shown when the page's primary pointer is coarse
// or at the first touch (page.css places them). Each finger holds the
// control it came down on (or has slid onto), and lets it go wherever it
// leaves the screen; several fingers hold several controls. The game reads
// what is held through window.tolvaneTouchHeld (web/library.js,
// src/platform/touch.h).
'use strict';

(function() {
  // The TouchBit of each control, in src/platform/touch.h's order: the
  // touch column of dist/keys.tsv, each control once, in the order of its
  // first action (cmake/generate.py writes it here: label, the symbol its
  // button shows, the actions it gives). The left thumb's side holds what
  // moves the ship, the right one the rest, the table's first on top.
  var controls = @TOUCH_CONTROLS@;
  function gives(control, action) { return control.actions.indexOf(action) >= 0; }
  controls.forEach(function(control) {
    control.side = gives(control, 'left') || gives(control, 'right') ? 'left' : 'right';
  });
  var startPause = controls.findIndex(function(control) { return gives(control, 'pause'); });
  var fingers = {};  // pointerId -> index of the control it holds
  var pulses = 0;    // controls held for a moment by a click with no finger
  var buttons = [];
  var shown = false;
  var looks = 0;     // the controls that look held
  var flash = 0;     // held since the look last changed: a tap shows too
  var lookLater = 0;

  // What is held now, and (window.tolvaneTouchPressed) every control that
  // became held since the game last took them: a tap shorter than a frame
  // still reaches the frame after it (web/library.js). The buttons show it
  // later, out of the input's own handling (showHeld).
  function publish() {
    var held = pulses;
    for (var id in fingers) held |= 1 << fingers[id];
    window.tolvaneTouchPressed |= held & ~window.tolvaneTouchHeld;
    window.tolvaneTouchHeld = held;
    flash |= held;
    if (!lookLater) lookLater = setTimeout(showHeld, 100);
  }

  // The buttons' look, brought up to what is held: by the game at its next
  // frame (web/library.js), drawn with it, or a little later when the game
  // draws none. Changed while a touch is handled, it would have Chromium
  // hold back the game's next frame until the page is drawn again. True
  // when the look changed.
  function showHeld() {
    clearTimeout(lookLater);
    lookLater = 0;
    var held = window.tolvaneTouchHeld | flash;
    flash = 0;
    if (held === looks) return false;
    looks = held;
    for (var i = 0; i < buttons.length; ++i) {
      buttons[i].classList.toggle('held', (held & (1 << i)) !== 0);
    }
    return true;
  }

  function controlAt(x, y) {
    var element = document.elementFromPoint(x, y);
    var index = buttons.indexOf(element && element.closest && element.closest('#touch button'));
    return index;
  }

  function down(event) {
    var index = buttons.indexOf(event.currentTarget);
    event.preventDefault();  // no mouse events, focus or selection after it
    fingers[event.pointerId] = index;
    publish();
  }

  // A finger slides from Left to Right without lifting; off the controls it
  // keeps what it holds, until it lifts. Start / pause answers only a finger
  // that comes down on it: a thumb rolling up from Fire keeps firing rather
  // than pausing the game.
  function move(event) {
    if (!(event.pointerId in fingers)) return;
    var index = controlAt(event.clientX, event.clientY);
    if (index >= 0 && index !== fingers[event.pointerId] && index !== startPause) {
      fingers[event.pointerId] = index;
      publish();
    }
  }

  function up(event) {
    if (!(event.pointerId in fingers)) return;
    delete fingers[event.pointerId];
    publish();
  }

  // A click with no finger (a screen reader, a keyboard on the button):
  // the control is held for a few frames, as a short press.
  function click(event) {
    if (event.detail !== 0) return;
    var bit = 1 << buttons.indexOf(event.currentTarget);
    pulses |= bit;
    publish();
    setTimeout(function() { pulses &= ~bit; publish(); }, 150);
  }

  // The page's choice of touch screen (html.touch): page.css lays the page
  // out for the thumbs and shows the touch legend, page.js hands the game
  // the touch title. Made before the page is first drawn, or at a first
  // touch on a screen that said it had a fine pointer.
  function show() {
    if (shown) return;
    shown = true;
    document.documentElement.classList.add('touch');
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', addControls);
    } else {
      addControls();
    }
  }

  function addControls() {
    var bar = document.createElement('div');
    bar.id = 'touch';
    var sides = {left: document.createElement('div'), right: document.createElement('div')};
    sides.left.className = 'side left';
    sides.right.className = 'side right';
    controls.forEach(function(control) {
      var button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('aria-label', control.label);
      button.textContent = control.text;
      button.addEventListener('pointerdown', down);
      button.addEventListener('click', click);
      button.addEventListener('contextmenu', function(event) { event.preventDefault(); });
      sides[control.side].appendChild(button);
      buttons.push(button);
    });
    bar.appendChild(sides.left);
    bar.appendChild(sides.right);
    var stage = document.getElementById('stage');
    stage.parentNode.insertBefore(bar, stage.nextSibling);
  }

  // A touch that is not cancelled might start a scroll, and until the page
  // has answered it or about 100 ms have passed Chromium holds back timer
  // tasks, among them the game's sleep between frames: every thumb press
  // would stop the game for six frames. Nothing here scrolls (page.css), so
  // each touch is cancelled at once, but on the page's links and buttons,
  // whose taps must still click. The controls work by pointer events,
  // which still come.
  function touched(event) {
    show();
    var target = event.target;
    var clicks = target.closest && target.closest('a, button') && !target.closest('#touch');
    if (event.cancelable && !clicks) event.preventDefault();
  }

  window.tolvaneTouchHeld = 0;
  window.tolvaneTouchPressed = 0;
  window.tolvaneTouchShow = showHeld;
  window.addEventListener('pointermove', move, true);
  window.addEventListener('pointerup', up, true);
  window.addEventListener('pointercancel', up, true);
  window.addEventListener('touchstart', touched, {capture: true, passive: false});
  // A touch screen with a keyboard (a touch laptop): once a key is pressed,
  // the legend names the keys too (html.keys, page.css).
  window.addEventListener('keydown', function() {
    if (shown) document.documentElement.classList.add('keys');
  }, true);
  // A long press elsewhere on the page brings up no menu or selection.
  document.addEventListener('contextmenu', function(event) {
    if (shown && !event.target.closest('a, #again')) event.preventDefault();
  });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) show();
})();
