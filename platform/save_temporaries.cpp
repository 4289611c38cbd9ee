/*
 * Builds and parses the names of save temporaries and decides which are leftovers. Parsing accepts
 * just what building can produce, so other files in the folder are left alone. The leftover rule
 * parses a name, then looks in savesInFlight for this process's own id or asks stateOf about
 * another.
 */
#include "platform/save_temporaries.h"

#include <algorithm>

SavesInFlight savesInFlight;

namespace {

constexpr std::string_view prefix = "dava-save-", suffix = ".tmp";

// A decimal number as a save writes it: digits, no leading zero; nothing beyond `most`.
std::optional<uint64_t> numberOf(std::string_view digits, uint64_t most) {
  // Ten digits hold UINT32_MAX (4294967295) and cannot overflow the 64-bit value.
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) return std::nullopt;
  uint64_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(digit - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace

std::string saveTemporaryName(uint32_t processId, int attempt) {
  return std::string(prefix) + std::to_string(processId) + "-" + std::to_string(attempt) + std::string(suffix);
}

std::optional<SaveTemporary> saveTemporaryOf(std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  // The prefix holds no dot, so it cannot overlap the suffix and this length cannot wrap below
  // zero.
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto processId = numberOf(name.substr(0, dash), UINT32_MAX);
  // A second dash ends up in this part and is refused: "4120-3-1" gives "3-1".
  const auto attempt = numberOf(name.substr(dash + 1), saveTemporaryAttempts - 1);
  if (!processId || *processId == 0 || !attempt) return std::nullopt;
  return SaveTemporary{static_cast<uint32_t>(*processId), static_cast<int>(*attempt)};
}

void saveLanded(int attempt) {
  std::lock_guard<std::mutex> hold(savesInFlight.lock);
  // Erases one entry only, since saves in different folders may hold equal attempts.
  const auto found = std::find(savesInFlight.attempts.begin(), savesInFlight.attempts.end(), attempt);
  if (found != savesInFlight.attempts.end()) savesInFlight.attempts.erase(found);
}

bool isLeftBehind(std::string_view name, uint32_t ownProcessId, ProcessState (*stateOf)(uint32_t processId)) {
  const auto temporary = saveTemporaryOf(name);
  if (!temporary) return false;
  if (temporary->processId == ownProcessId) {
    const std::vector<int>& writing = savesInFlight.attempts;
    return std::find(writing.begin(), writing.end(), temporary->attempt) == writing.end();
  }
  return stateOf(temporary->processId) == ProcessState::Ended;
}
