#pragma once
// How the file seam meets a file that another process holds for a moment: on Windows an open or
// a replace fails with a sharing violation (or "access denied" for a replace) while a reader or
// another save has the file open. As Windows programs do, the step is tried again after a short
// pause, a bounded number of times, and only then reported. Pure code, so that the native tests
// check it too.

// The pauses between tries, in milliseconds: 20 more tries over 476 ms at most. Many short ones
// first: a file that a reader opens again and again is held often but each time briefly, so the
// number of tries counts more than the time waited.
constexpr unsigned heldFilePauses[] = {1, 1, 2, 2, 5, 5, 10, 10, 20, 20, 25, 25, 25, 25, 50, 50, 50, 50, 50, 50};

// Runs attempt() until it succeeds, or fails while held() says the file is not merely held, or
// the pauses are used up; pause(ms) waits. held() is asked right after a failed attempt.
template <typename Attempt, typename Held, typename Pause>
bool retryWhileHeld(Attempt attempt, Held held, Pause pause) {
  if (attempt()) return true;
  for (const unsigned milliseconds : heldFilePauses) {
    if (!held()) return false;
    pause(milliseconds);
    if (attempt()) return true;
  }
  return false;
}
