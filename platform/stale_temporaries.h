#pragma once
// The names of the temporary files that a replace writes beside its target (platform/os_replace.h),
// and the one rule by which a later replace removes those left behind by replaces that never
// finished (a process killed mid-write). Pure code, shared by both halves of the seam, so that the
// native tests check it too. Two patterns, both carrying the id of the process that writes:
//   dava-save-PID-N.tmp   the bot's saves: short, so that a target of any name can be saved; N is
//                         the attempt, since two saves of one process may write into one folder
//   TARGET.PID.part       the tool's outputs and click tracks (another suffix where a program
//                         that writes it needs one): it names its output; the target's name and
//                         the suffix are matched without regard to case, as Windows names are
//
// A file is left behind when the process of its id has ended, or when its id is this process's
// and none of this process's replaces is writing it (an earlier process had the same id). A
// process id can be used again: a leftover whose id now belongs to another running process is
// kept until that process ends too, which is harmless, and a running process's file is never
// taken.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int temporaryAttempts = 100;  // names a save tries for its temporary file

struct TemporaryPattern {
  std::string prefix;  // before the process id: "dava-save-", or the target's name and a dot
  std::string suffix;  // after it (and the attempt): ".tmp", ".part"
  bool numbered;       // "-N", the attempt, follows the process id
  bool anyCase;        // prefix and suffix match without regard to ASCII case
};

TemporaryPattern saveTemporaryPattern();
TemporaryPattern outputTemporaryPattern(std::string_view targetName, std::string_view suffix);

// The name of the pattern for this process id and attempt (ignored when not numbered).
std::string temporaryName(const TemporaryPattern& pattern, uint32_t processId, int attempt);

struct TemporaryOwner {
  uint32_t processId;
  int attempt;  // 0 when the pattern is not numbered
};
// The id and attempt of a name of exactly that pattern (digits without leading zeros, an id above
// 0, an attempt below temporaryAttempts); nothing for any other name.
std::optional<TemporaryOwner> temporaryOwner(const TemporaryPattern& pattern, std::string_view name);

// This process's replaces that have made their temporary file and not yet moved or removed it, by
// the file's name (in any folder). The lock is held while a replace removes leftovers and makes
// its own temporary file, so that no thread takes another's file for a leftover.
struct TemporariesInFlight {
  std::mutex lock;
  std::vector<std::string> names;  // one entry per replace in flight
};
extern TemporariesInFlight temporariesInFlight;

// Takes the name out of temporariesInFlight (which its replace recorded under the lock).
void temporaryLanded(std::string_view name);

// Whether the process of an id still runs: false only when it is known to have ended.
using ProcessRunning = bool (*)(uint32_t processId);

// Whether the file of that name, in a folder being replaced into, is a leftover to remove; called
// with temporariesInFlight.lock held.
bool isLeftBehind(const TemporaryPattern& pattern, std::string_view name, uint32_t ownProcessId,
                  ProcessRunning running);
