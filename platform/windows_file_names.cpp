#include "platform/windows_file_names.h"

#include <cstdint>

#include "platform/utf8_sequence.h"

namespace {

constexpr size_t longestName = 255;  // UTF-16 units of one file name on NTFS and FAT

// The UTF-16 length of valid UTF-8, or SIZE_MAX when it is not valid.
size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t point;
    const size_t length = utf8SequenceAt(text, i, point);
    if (length == 0) return SIZE_MAX;
    units += point >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with a superscript digit), CONIN$ and CONOUT$ name a
// device whatever extension follows, and so do they with spaces before the extension.
bool isDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (equalsIgnoringCase(stem, device)) return true;
  if (stem.size() < 4) return false;
  const std::string_view prefix = stem.substr(0, 3);
  if (!equalsIgnoringCase(prefix, "COM") && !equalsIgnoringCase(prefix, "LPT")) return false;
  const std::string_view digit = stem.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00B9" || digit == "\u00B2" ||
         digit == "\u00B3";
}

}  // namespace

const char* windowsFileNameProblem(std::string_view name) {
  const size_t length = utf16Length(name);
  if (length == SIZE_MAX) return "is not valid UTF-8";
  if (length == 0 || name == "." || name == "..") return "is empty";
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return "holds a character that Windows does not allow in file names (< > : \" / \\ | ? * or a control "
             "character)";
  if (name.back() == '.' || name.back() == ' ') return "ends with a dot or a space, which Windows would drop";
  if (isDeviceName(name)) return "is the name of a device on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
  if (length > longestName) return "is too long (a file name has at most 255 characters, its extension included)";
  return nullptr;
}
