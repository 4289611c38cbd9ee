#pragma once
// The UI library's frame time from the real performance counter: the process's own counter
// runs at the speedhack's rate, and the overlay must keep real time (key repeat, cursor blink,
// double-click) at any speed.
#include <cstdint>

// Seconds between the previous visible frame's reading and now; 1/60 for the first frame
// (previous 0) and a tiny positive time when the counter did not move or the frequency is
// unusable, since the library needs a positive step.
float realFrameSeconds(int64_t now, int64_t previous, int64_t frequency);
