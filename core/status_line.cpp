#include "core/status_line.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "host/console_line.h"

StatusLine statusLine;

namespace {

void say(bool failed, const char* format, va_list arguments) {
  va_list forConsole;
  va_copy(forConsole, arguments);
  consoleLineV(format, forConsole);
  va_end(forConsole);
  // The window shows a line of a few words: a longer one is cut there, the console has it whole.
  char text[512];
  if (std::vsnprintf(text, sizeof text, format, arguments) < 0) return;
  try {
    statusLine.text = text;
  } catch (const std::bad_alloc&) {
    statusLine.text.clear();  // the console has it
  }
  statusLine.failed = failed;
  ++statusLine.serial;
}

}  // namespace

void sayDone(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  say(false, format, arguments);
  va_end(arguments);
}

void sayFailed(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  say(true, format, arguments);
  va_end(arguments);
}
