#pragma once
// Text to and from Windows' wide-character functions (the Windows build only): the program keeps
// text in UTF-8, and Windows takes and gives UTF-16. The ANSI functions would take and give only
// the letters of the system's code page.
#include <string>
#include <string_view>

// UTF-16 of valid UTF-8; false for anything else.
bool toWide(std::string_view text, std::wstring& wide);
// UTF-16 of UTF-8 where each byte that is not part of a valid sequence becomes U+FFFD: for text
// that is only shown.
std::wstring toWideReplacing(std::string_view text);
// UTF-8 of UTF-16; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view wide);
// The system's words for an error code (GetLastError's), without the closing full stop and line
// break; "Windows error N" when the system has none.
std::string systemMessage(unsigned long error);
