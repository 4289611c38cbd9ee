#pragma once
// What the edits share about time: their arguments as frames or x positions, a replay's frame
// rate, a new header, and frames scaled from one step to another.
#include <string>
#include <vector>

#include "tools/replay_document.h"

// "frame 120", or "x 12.5" in a position replay.
std::string timeText(double time, bool positions);

// "100 frames" (either sign), or "12.5 in x" in a position replay: how far a time moves.
std::string distanceText(double distance, bool positions);

// The value of `option` as a time of the document's kind: a whole frame that fits 32 bits, or
// a finite x position. Throws std::invalid_argument naming the option otherwise.
double timeArgument(const ReplayDocument& document, double value, const char* option);

// Whether the two replays advance the game by the same step a frame (speed x frame interval),
// so that their frames are the same moments.
bool sameStep(const Replay& a, const Replay& b);

// "60 fps", the rate `info` shows.
std::string rateText(const Replay& replay);

// Gives the document a new header, and a GDR document the frame rate and Dava's exact header
// that say it (the exact header added where the frame rate alone would not give it back).
void setHeader(ReplayDocument& document, float frameInterval, float speed);

// Scales every frame (and a GDR file's deaths) from the document's step to that of the new
// header, to the nearest frame, and sets the header. Adds to `warnings`, after `what` ("A.qfr:
// retimed from 240 to 60 fps"), the inputs that land on the frame of their player's input before
// them. Throws std::runtime_error when a frame would not fit 32 bits.
void retimeFrames(ReplayDocument& document, float frameInterval, float speed, std::vector<std::string>& warnings);

// After an edit of a GDR file timed by frames: its duration from the last frame, as Dava writes it.
void settleDuration(ReplayDocument& document);
