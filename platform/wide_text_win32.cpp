/*
 * Converts between UTF-8 and UTF-16 with the Windows functions, calling each twice: once to
 * measure, once to fill a string of that size. The strict and the replacing conversions share
 * convert and differ only in its flags.
 */
#include "platform/wide_text.h"

#include <windows.h>

namespace {

bool convert(std::string_view text, DWORD flags, std::wstring& wide) {
  wide.clear();
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before it.
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<size_t>(size));
  return MultiByteToWideChar(CP_UTF8, flags, text.data(), length, wide.data(), size) == size;
}

}  // namespace

bool toWide(std::string_view text, std::wstring& wide) {
  if (convert(text, MB_ERR_INVALID_CHARS, wide)) return true;
  // The second call in convert can fail after the resize, so partial text is cleared.
  wide.clear();
  return false;
}

std::wstring toWideReplacing(std::string_view text) {
  std::wstring wide;
  convert(text, 0, wide);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

std::string systemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer in text, hence the cast and LocalFree.
  // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are given.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length ? toUtf8(std::wstring_view(text, length)) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(error) : message;
}
