/*
 * Makes and recognises the temporary names of both patterns and decides which files are leftovers.
 * A TemporaryPattern drives both directions: temporaryName joins the parts and temporaryOwner
 * takes them apart again. isLeftBehind builds on that, checking temporariesInFlight for this
 * process's id and calling running for another's.
 */
#include "platform/stale_temporaries.h"

#include <algorithm>

TemporariesInFlight temporariesInFlight;

namespace {

// ASCII letters only: the bytes of other UTF-8 letters are compared exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b, bool anyCase) {
  if (a.size() != b.size()) return false;
  if (!anyCase) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A decimal number as a replace writes it: digits, no leading zero; nothing beyond `most`.
std::optional<uint64_t> numberOf(std::string_view digits, uint64_t most) {
  // Refusing leading zeros leaves one spelling per number: "0" passes, "07" does not.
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

TemporaryPattern saveTemporaryPattern() { return {"dava-save-", ".tmp", true, false}; }

TemporaryPattern outputTemporaryPattern(std::string_view targetName, std::string_view suffix) {
  // The dot after the target's name is added here, but the suffix must bring its own: "a.txt" with
  // ".part" gives "a.txt.4120.part" for process 4120.
  return {std::string(targetName) + ".", std::string(suffix), false, true};
}

std::string temporaryName(const TemporaryPattern& pattern, uint32_t processId, int attempt) {
  std::string name = pattern.prefix;
  name += std::to_string(processId);
  if (pattern.numbered) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += pattern.suffix;
  return name;
}

std::optional<TemporaryOwner> temporaryOwner(const TemporaryPattern& pattern, std::string_view name) {
  const std::string_view prefix = pattern.prefix, suffix = pattern.suffix;
  // The length check comes first because prefix and suffix may share a dot: "a.part" begins with
  // "a." and ends with ".part", yet has 6 characters where 7 are needed, and the subtraction below
  // would wrap.
  if (name.size() < prefix.size() + suffix.size() ||
      !sameText(name.substr(0, prefix.size()), prefix, pattern.anyCase) ||
      !sameText(name.substr(name.size() - suffix.size()), suffix, pattern.anyCase))
    return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Preset to 0 so that a pattern without numbers passes the final check; a numbered one
  // overwrites it.
  std::optional<uint64_t> attempt = 0;
  if (pattern.numbered) {
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    attempt = numberOf(name.substr(dash + 1), temporaryAttempts - 1);
    name = name.substr(0, dash);
  }
  const auto processId = numberOf(name, UINT32_MAX);
  if (!processId || *processId == 0 || !attempt) return std::nullopt;
  return TemporaryOwner{static_cast<uint32_t>(*processId), static_cast<int>(*attempt)};
}

void temporaryLanded(std::string_view name) {
  // Takes the lock itself, so a caller must not already hold it: std::mutex is not recursive.
  std::lock_guard<std::mutex> hold(temporariesInFlight.lock);
  std::vector<std::string>& names = temporariesInFlight.names;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) names.erase(found);
}

bool isLeftBehind(const TemporaryPattern& pattern, std::string_view name, uint32_t ownProcessId,
                  ProcessRunning running) {
  const auto owner = temporaryOwner(pattern, name);
  if (!owner) return false;
  if (owner->processId == ownProcessId) {
    // Read without locking, as the caller holds the lock.
    const std::vector<std::string>& writing = temporariesInFlight.names;
    return std::find(writing.begin(), writing.end(), name) == writing.end();
  }
  return !running(owner->processId);
}
