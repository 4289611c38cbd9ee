#include "host/console_line.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <new>
#include <string>

namespace {

std::mutex consoleMutex;  // one line at a time: the console's buffer is not for two threads

// The end of the longest start of text[0, length) that cuts no UTF-8 sequence.
size_t wholeSequences(const char* text, size_t length) {
  size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;  // continuation bytes
  if (end == 0) return length;
  const auto lead = static_cast<unsigned char>(text[end - 1]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length - (end - 1) >= need ? length : end - 1;
}

void writeLine(const char* text, size_t length) {
  const std::lock_guard<std::mutex> lock(consoleMutex);
  std::cout.clear();  // a write that failed before (a console gone for a moment) silences none after it
  std::cout.write(text, static_cast<std::streamsize>(length));
  std::cout.put('\n');
  std::cout.flush();
}

}  // namespace

void consoleLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  consoleLineV(format, arguments);
  va_end(arguments);
}

void consoleLineV(const char* format, va_list arguments) {
  // Most lines fit the buffer on the stack; a longer one is made on the heap, and when the
  // memory is short (a save that ran out of it says so here) it is cut rather than lost.
  char buffer[512];
  va_list again;
  va_copy(again, arguments);
  const int wanted = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  if (wanted < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(wanted) < sizeof buffer) {
    va_end(again);
    writeLine(buffer, static_cast<size_t>(wanted));
    return;
  }
  std::string line;
  try {
    line.resize(static_cast<size_t>(wanted) + 1);
  } catch (const std::bad_alloc&) {
    va_end(again);
    writeLine(buffer, wholeSequences(buffer, sizeof buffer - 1));
    return;
  }
  std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);
  writeLine(line.data(), static_cast<size_t>(wanted));
}
