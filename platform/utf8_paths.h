#pragma once
// UTF-8 paths as std::filesystem paths and back, for the code that names files to the standard
// library (std::filesystem, file streams): std::filesystem takes a path as UTF-8 only from char8_t
// text (from char it would use the code page on Windows) and gives it back as UTF-8 the same way,
// and it opens files through the wide API on Windows. Every such path goes through these two; the
// OS seams' own calls convert with platform/wide_text.h.
#include <filesystem>
#include <string>

// The path named by UTF-8 `text`; an empty path, which names no file, when the text is not
// UTF-8 on Windows (POSIX names are bytes and take any text).
inline std::filesystem::path pathOfUtf8(const std::string& text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    return {};
  }
}

// The path as UTF-8; empty when it is not (a Windows name with half a UTF-16 pair).
inline std::string utf8OfPath(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return {};
  }
}
