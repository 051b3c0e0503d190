// The window's size on the desktop: a whole multiple of the game's picture,
// each of its pixels a square block of the screen's.
#pragma once

// The largest whole multiple of a picture of `width` x `height` whose window
// fits the desktop with room for the window's frame and the desktop's
// panels: as wide as the desktop at most, and at most 8/9 of its height.
// 1 at least, however small the desktop; 3 at most.
int WindowScaleFor(int width, int height, int desktopWidth, int desktopHeight);

// Asks for the next windowed video mode at that multiple of a picture of
// `width` x `height`, scaled with sharp pixels. Must run after SDL's video
// start, which knows the desktop's size, and before the video mode; a scale
// already in the environment wins.
void ScaleWindowToDesktop(int width, int height);
