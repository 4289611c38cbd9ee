#pragma once
// Text that a program hands to the narrow ("ANSI") functions of Windows, such as a file path the
// game gives its audio library, is in the system's ANSI code page; the bot keeps text in UTF-8.
// Elsewhere narrow paths are UTF-8 already.
#include <string>

// UTF-8 of `text` read in the system's narrow code page; false when a byte is no letter of that
// code page (then `utf8` is empty).
bool utf8OfNarrow(const char* text, std::string& utf8);
