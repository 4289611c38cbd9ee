#pragma once
// The temporary files that a replace writes beside its target, "dava-save-PID-N.tmp" (the id of
// the process, the attempt), and the rule by which a later save into the folder removes those
// left behind by saves that never finished (a process killed mid-write). Pure code, shared by
// both halves of the file seam, so that the native tests check it too.
//
// A file is left behind when the process of its id has ended, or when its id is this process's
// and none of this process's saves is writing it (an earlier process had the same id). A process
// id can be used again: a leftover whose id now belongs to another running process is kept
// until that process ends too, which is harmless, and a running process's file is never taken.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int saveTemporaryAttempts = 100;  // names a save tries for its temporary file

std::string saveTemporaryName(uint32_t processId, int attempt);

struct SaveTemporary {
  uint32_t processId;
  int attempt;
};
// The id and attempt of a name of exactly that pattern (digits without leading zeros, an id
// above 0, an attempt below saveTemporaryAttempts); nothing for any other name.
std::optional<SaveTemporary> saveTemporaryOf(std::string_view name);

// This process's saves that have made their temporary file and not yet moved or removed it, by
// attempt (in any folder). The lock is held while a save removes leftovers and makes its own
// temporary file, so that no thread takes another's file for a leftover.
struct SavesInFlight {
  std::mutex lock;
  std::vector<int> attempts;  // one entry per save in flight
};
extern SavesInFlight savesInFlight;

// Takes the attempt out of savesInFlight (which its save recorded under the lock).
void saveLanded(int attempt);

enum class ProcessState { Ended, Running };  // Running also when it cannot be told

// Whether the file of that name, in a folder being saved into, is a leftover to remove; called
// with savesInFlight.lock held. stateOf tells whether another process has ended.
bool isLeftBehind(std::string_view name, uint32_t ownProcessId, ProcessState (*stateOf)(uint32_t processId));
