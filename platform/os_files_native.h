#pragma once
// The native build's file seam records what would reach the user, and can make writes fail
// like a full disk, for the tests.
#include <cstddef>
#include <string>

struct NativeFiles {
  int messageCount = 0;                         // message boxes shown
  std::string messageCaption;                   // caption of the last one
  std::string messageText;                      // text of the last one
  int shellOpenCount = 0;                       // shell opens asked for
  std::string shellOpenPath;                    // path of the last one
  size_t writeLimit = static_cast<size_t>(-1);  // bytes a replace may write before failing
};

extern NativeFiles nativeFiles;
