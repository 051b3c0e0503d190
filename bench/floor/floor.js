// The browser's floor under the game's page (bench/web.mjs): a frame that
// does only what any frame of the page must, at the game's pace, on a
// 640 x 480 canvas shown at the size the game's page shows its own.
//   index.html?pace=15&upload=1&width=W&height=H
// pace: ms a frame (the game's play 15, its title 55); upload=1 hands the
// canvas one whole new frame each time (one putImageData), upload=0 sets
// the timer alone; width and height: the canvas's CSS size in pixels.
// window.floorFrames counts the frames; window.floorPace, the pace, may be
// changed as the page runs (the title's pace, then play's).
(function() {
  var params = new URLSearchParams(location.search);
  window.floorPace = Number(params.get('pace') || 15);
  var upload = params.get('upload') !== '0';
  var canvas = document.getElementById('canvas');
  if (params.get('width')) canvas.style.width = params.get('width') + 'px';
  if (params.get('height')) canvas.style.height = params.get('height') + 'px';
  var ctx = canvas.getContext('2d');
  var image = ctx.createImageData(640, 480);
  var pixels = new Uint32Array(image.data.buffer);
  pixels.fill(0xff402010);
  window.floorFrames = 0;
  // Timers fire late: each is set early by the recent lateness, as the
  // game's SDL_Delay does (web/library.js), so that both keep one pace.
  var lead = 0;
  function frame() {
    var pace = window.floorPace;
    var deadline = performance.now() + pace;
    ++window.floorFrames;
    if (upload) {
      // A changed frame, every time: a frame like the last would cost
      // nothing to composite.
      pixels[window.floorFrames % pixels.length] ^= 0x00ffffff;
      ctx.putImageData(image, 0, 0);
    }
    setTimeout(function() {
      lead = Math.min(10, Math.max(0, lead + 0.1 * (performance.now() - deadline)));
      frame();
    }, Math.max(0, pace - lead));
  }
  ctx.putImageData(image, 0, 0);
  frame();
})();
