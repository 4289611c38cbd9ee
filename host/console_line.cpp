#include "host/console_line.h"

#include <cstdarg>
#include <cstdio>

void consoleLine(const char* format, ...) {
  std::fputs("Dava: ", stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
