#pragma once
// The pace of a level while it is rendered. A render that asks for it (not "real time") runs the
// level as fast as drawing, the readback and the encoder allow: the engine's frame interval, which
// only decides how long the game's main loop waits between frames, is set far below any frame's
// drawing time, so the loop never waits. The fixed step still times every frame, so the level
// plays exactly as in a playback at the replay's rate; without it (inaccurate playback) the
// game would advance by the measured time, so such a playback keeps its pace.
//
// Why this interval is safe: the bot sets the application's interval alone, which the loop
// compares with the time since the last frame; the director's interval, which the game reads,
// stays the replay's step. A small positive interval rather than 0 keeps every rate made of it
// (1 / interval, as the utilities window shows it) finite.
constexpr double fastRenderInterval = 1.0 / 10000.0;

// At level entry and every level frame: sets the fast interval while a render wants it and the
// fixed step holds, and the replay's step again once it does not (the render ended or failed,
// the playback became inaccurate). The level's end puts back its own interval as without a render.
void paceRender();
// The bot leaves the game during a render: the interval it set goes back to the replay's step in
// a level in Playback, else to the one taken at the level's entry, so the game is not left
// running unpaced.
void endRenderPace();
