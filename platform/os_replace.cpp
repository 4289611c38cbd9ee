/*
 * Chains the platform's begin, write and finish steps into one whole replace, and words a failure
 * by the step it stopped at.
 */
#include "platform/os_replace.h"

std::string describeReplaceFailure(const OsReplaceFailure& failure) {
  switch (failure.step) {
    // What a check found reads as a full phrase already, so it gets no prefix.
    case OsReplaceStep::Checking: return failure.reason;
    case OsReplaceStep::MakingTemporary: return "no temporary file could be made: " + failure.reason;
    case OsReplaceStep::Writing: return "writing failed: " + failure.reason;
    case OsReplaceStep::Moving: return "the file could not be replaced: " + failure.reason;
  }
  return failure.reason;
}

bool osReplaceWith(const char* target, const OsReplaceStyle& style, OsByteSource source, void* context,
                   OsReplaceFailure& failure) {
  OsReplacement* replacement = osBeginReplace(target, style, failure);
  if (!replacement) return false;
  if (!osWriteReplacementFrom(replacement, source, context, failure)) {
    // Only this path abandons: a failed begin gave nothing to free, and osFinishReplace frees the
    // replacement itself.
    osAbandonReplace(replacement);
    return false;
  }
  return osFinishReplace(replacement, failure);
}
