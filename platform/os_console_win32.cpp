// A console gets UTF-16 through WriteConsoleW, which shows every letter whatever the console's
// code page (the C runtime would hand it each byte on its own, as a letter of the code page).
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/os_console.h"
#include "platform/wide_text.h"

namespace {

// Length of the UTF-8 sequence that `lead` begins; 1 for a byte that begins none.
size_t sequenceLength(unsigned char lead) {
  return lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
}

// Writes through at once, holding back only a sequence cut at the end of a write until the
// next one completes it. Nothing else is kept, so lines on standard output and standard error
// reach the console in the order they were written.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return put(&one, 1) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return put(text, static_cast<size_t>(count)) ? count : 0;
  }

 private:
  bool put(const char* text, size_t count) {
    pending_.append(text, count);
    // The start of the last sequence, when it is not whole yet.
    size_t whole = pending_.size();
    for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
      if (sequenceLength(byte) > back) whole = pending_.size() - back;
      break;
    }
    const std::wstring wide = toWideReplacing(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    DWORD written = 0;
    for (size_t at = 0; at < wide.size(); at += written)
      if (!WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
          written == 0)
        return false;
    return true;
  }

  HANDLE console_;       // the console's output handle
  std::string pending_;  // the start of a sequence whose rest has not been written yet
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

}  // namespace

void osShowUtf8OnConsole() {
  const struct {
    std::ostream& stream;
    DWORD handle;
  } streams[] = {{std::cout, STD_OUTPUT_HANDLE}, {std::cerr, STD_ERROR_HANDLE}};
  for (const auto& each : streams) {
    const HANDLE handle = GetStdHandle(each.handle);
    if (!isConsole(handle)) continue;
    each.stream.flush();
    // Never freed: the streams are flushed at exit, after every static object of ours is gone.
    each.stream.rdbuf(new ConsoleBuffer(handle));
  }
}
