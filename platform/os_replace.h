#pragma once
// The OS seam's one way to write a file whole or not at all: "write to a temporary file, then
// rename". A replace makes a new temporary file beside its target, the caller writes it (through
// the replace, or by its path with whatever it writes with), and the replace then moves it over
// the target in one step. Any failure on the way removes the temporary file and leaves the
// previous target whole. One implementation per platform: os_replace_win32.cpp (the wide-character
// API, UTF-8 paths converted to UTF-16) and os_replace_posix.cpp. Paths are UTF-8, with '/' as the
// separator (on Windows '\' too).
//
// On the way a replace
// - refuses a target that it could not write exactly (on Windows a name that Windows would change,
//   send to a device or refuse), and a read-only one;
// - in the styles that say so, refuses on Windows a name that is the 8.3 short name of another
//   file, and removes, before it makes its own, the temporary files of its pattern beside the
//   target that replaces which never finished have left (platform/stale_temporaries.h);
// - on Windows, tries the move again for a moment while another process holds the target
//   (platform/held_file_retry.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os_process.h"
#include "platform/stale_temporaries.h"

struct OsReplacement;  // one replace under way, from osBeginReplace to osFinishReplace or osAbandonReplace

// How a replace names its temporary file, what it does on the way, and how it lands. Each step a
// style leaves out is a look through the folder or a wait for the disk (some 0.1 to 0.4 ms each
// under Wine) that a program writing many small files does not pay.
struct OsReplaceStyle {
  bool saveName;         // "dava-save-PID-N.tmp" in the target's folder, else "TARGET.PID" + suffix
  const char* suffix;    // of a "TARGET.PID" name: ".part", or the extension a program that writes it needs
  bool removeLeftovers;  // first removes the temporary files of its pattern that ended processes left
  bool thorough;         // on Windows: refuses another file's 8.3 short name, flushes the file to the disk
                         // and writes the move through
};
constexpr OsReplaceStyle osSaveStyle{true, "", true, true};            // the bot's replays
constexpr OsReplaceStyle osTrackStyle{false, ".part", true, false};    // click tracks and their waveforms
constexpr OsReplaceStyle osOutputStyle{false, ".part", false, false};  // the tool's outputs

// Which step failed, and why: the system's words, or what a check found, as the end of a sentence.
enum class OsReplaceStep { Checking, MakingTemporary, Writing, Moving };
struct OsReplaceFailure {
  OsReplaceStep step = OsReplaceStep::Checking;
  std::string reason;
};
// The failure as one phrase, "writing failed: No space left on device", for a message that says
// only why ("the replay was not saved: ...").
std::string describeReplaceFailure(const OsReplaceFailure& failure);

// Starts a replace of `target`: the checks, the removal of leftovers (of processes that `running`
// says have ended) and a new, empty temporary file, open for osWriteReplacement. Nullptr and the
// failure when any of them fails; nothing is left behind then.
OsReplacement* osBeginReplace(const char* target, const OsReplaceStyle& style, OsReplaceFailure& failure,
                              ProcessRunning running = osProcessIsRunning);
// The temporary file's path (UTF-8), for a caller that writes it by its path, or has another
// program write it, once osCloseReplacement has closed it.
const std::string& osReplacementPath(const OsReplacement* replacement);
// Appends bytes to the open temporary file, through a buffer of osReplaceChunk bytes (1 MiB: a few
// large writes cost less than many small ones). False and the failure when a write fails.
constexpr size_t osReplaceChunk = 1u << 20;
bool osWriteReplacement(OsReplacement* replacement, const void* bytes, size_t size, OsReplaceFailure& failure);
// Produces the next bytes of the file into buffer; returns how many, 0 at the end.
using OsByteSource = size_t (*)(void* context, uint8_t* buffer, size_t capacity);
// Appends what source produces, filled straight into the replace's buffer: no copy of a large
// file in memory.
bool osWriteReplacementFrom(OsReplacement* replacement, OsByteSource source, void* context, OsReplaceFailure& failure);
// Writes what is buffered, flushes it to the disk when the style is thorough, and closes the file,
// which stays in place for the move. Closing again does nothing.
bool osCloseReplacement(OsReplacement* replacement, OsReplaceFailure& failure);
// Closes the file when it is open and moves it over the target; frees the replace either way. On
// failure the temporary file is removed and the target is as it was.
bool osFinishReplace(OsReplacement* replacement, OsReplaceFailure& failure);
// Removes the temporary file, leaving the target as it was, and frees the replace. Null is no replace.
void osAbandonReplace(OsReplacement* replacement);

// A whole replace of `target` by what source produces: begin, write, finish.
bool osReplaceWith(const char* target, const OsReplaceStyle& style, OsByteSource source, void* context,
                   OsReplaceFailure& failure);

// The last step alone, for a file that another program wrote under a name of its own: moves
// `from` over `to` in one step, written through (waiting, on Windows, while another process holds
// `to`). On failure `from` is removed and `to` is as it was; false and the system's reason.
bool osMoveOver(const char* from, const char* to, std::string& why);
