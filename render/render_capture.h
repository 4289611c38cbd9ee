#pragma once
// The frame path: run by the swap-buffers hook on the game's thread with the game's OpenGL
// context current, before the overlay draws, so that the video shows the game without the
// overlay. It starts an armed render, reads back every kept frame, hands the frames read a
// frame or two earlier to the queue (waiting when it is full) and closes the render when the
// level has ended.
void renderCaptureFrame(void* deviceContext);
