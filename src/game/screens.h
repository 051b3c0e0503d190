// The per-state frame work that the frame loop calls, and the reset that
// begins every game: one file per screen, named beside each function.
#pragma once

struct Game;

// title.cpp: the title screen, the score line and the start of a game.

// Title: fades in over the previous frame with the score line; a press of
// Start (Enter, 1 or the keypad's, a pad's Start or the page's Start / pause:
// controls.cpp) starts a game. Sleeps 50 ms of its own.
void titleFrame(Game& game);

// The title's fade, one step further a frame up to full strength.
void advanceTitleFade(Game& game);

// The title frame's drawing alone, at the fade it has: the score line
// rendered, then the title and the score line over the last frame.
void drawTitle(Game& game);

// Puts the player on the bottom edge, spawns the enemies and parks every
// missile below the screen. Missiles keep their x, the cooldown keeps running.
void startGame(Game& game);

// Renders "Score: ... High Score: ..." anew into game.scoreText.
void renderScoreLine(Game& game);

// playing.cpp: the rules of play.

// One frame of play: moves, shots, enemy turns, missiles, hits and contact.
void updatePlaying(Game& game);

// playfield.cpp: the drawing of a frame of play.

// Paints the playfield of the current frame, back to front.
void drawPlayfield(Game& game);

// gameover.cpp: the game-over screen.

// "GAME OVER" over the last playfield; a press of Start (its keys, a pad's
// Start or the page's Start / pause) goes back to the title.
void gameOverFrame(Game& game);
