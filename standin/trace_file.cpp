/*
 * Writes the trace as lines of text to the stream held in TraceFile. With no stream open, rows and
 * events are dropped, so callers need not test for it.
 */
#include "standin/trace_file.h"

#include "level/level_trace.h"

bool openTrace(TraceFile& trace, const char* path) {
  // Binary mode keeps each newline a single byte on Windows; an existing file is emptied.
  trace.file = std::fopen(path, "wb");
  return trace.file != nullptr;
}

void closeTrace(TraceFile& trace) {
  if (trace.file) std::fclose(trace.file);
  // Cleared so that a second close or a later write does nothing.
  trace.file = nullptr;
}

// Each line is flushed at once: tests follow the trace while the game runs.
void traceRow(TraceFile& trace, const LevelLayer* layer, float musicPitch, float effectsPitch, double gameClock,
              double wallClock) {
  if (!trace.file) return;
  const std::string row = formatLevelTraceRow(levelTraceRow(layer));
  std::fprintf(trace.file, "row %s | %.6g %.6g | %.6f %.6f\n", row.c_str(), musicPitch, effectsPitch, gameClock,
               wallClock);
  std::fflush(trace.file);
}

void traceEvent(TraceFile& trace, const std::string& text) {
  if (!trace.file) return;
  std::fprintf(trace.file, "event %s\n", text.c_str());
  std::fflush(trace.file);
}
