// A console gets UTF-16 through WriteConsoleW, which shows every letter whatever the console's
// code page (the C runtime would hand it each byte on its own, as a letter of the code page).
#include <windows.h>

#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/os_console.h"
#include "platform/wide_text.h"

namespace {

// Length of the UTF-8 sequence that `lead` begins; 1 for a byte that begins none.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Gathers the text and hands the console what it holds on each flush (std::cerr flushes after
// every write and flushes std::cout first, so lines keep their order), but for a sequence cut at
// the end, which waits for its rest.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return writeOut() ? 0 : -1; }

 private:
  bool writeOut() {
    const auto held = static_cast<size_t>(pptr() - pbase());
    // The start of the last sequence, when it is not whole yet.
    size_t whole = held;
    for (size_t back = 1; back <= 3 && back <= held; ++back) {
      const auto byte = static_cast<unsigned char>(buffer_[held - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
      if (sequenceLength(byte) > back) whole = held - back;
      break;
    }
    const std::wstring wide = toWideReplacing(std::string_view(buffer_, whole));
    bool ok = true;
    DWORD written = 0;
    for (size_t at = 0; ok && at < wide.size(); at += written)
      ok = WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) &&
           written > 0;
    std::memmove(buffer_, buffer_ + whole, held - whole);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(held - whole));
    return ok;
  }

  HANDLE console_;     // the console's output handle
  char buffer_[4096];  // text not handed over yet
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
