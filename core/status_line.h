#pragma once
// What the player's last save or import came to: the same line as the console gets, kept for the
// bot window, which shows it for a few seconds (failures in red). Main thread only.
#include <string>

struct StatusLine {
  std::string text;     // the last outcome, as the console said it; empty before the first
  bool failed = false;  // a refusal or a failure
  unsigned serial = 0;  // counts the outcomes, so that the window can time the showing of each
};

extern StatusLine statusLine;

// Writes the line to the console and makes it the status line.
void sayDone(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sayFailed(const char* format, ...) __attribute__((format(printf, 1, 2)));
