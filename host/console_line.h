#pragma once
// The bot's console: every line the bot writes there (its version, the key codes it sees, what
// it refused or could not do and why) goes through consoleLine. A line is the text as `format`
// makes it and a line break, handed over whole and at once; lines of two threads never mix.
// The text is UTF-8 and goes out through std::cout, which start-up makes hand a console UTF-16
// (platform/os_console.h), so that a replay or level name in any script shows as it is.
#include <cstdarg>

void consoleLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments of a caller's own variadic function.
void consoleLineV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
