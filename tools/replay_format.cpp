/*
 * Translates between file names, format names and ReplayFormat values through one table of
 * extensions. The path lookups accept a name that ends in an entry's text, while the --format
 * lookup needs the whole extension; both ignore case. The table is searched in order and the first
 * match wins. The lists for messages follow allReplayFormats instead, so a new format has to be
 * added there, to the table and to formatDescription.
 */
#include "tools/replay_format.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>

namespace {

struct Extension {
  const char* text;
  ReplayFormat format;
};

// ".gdr.json" comes before ".gdr" is tried, and a name ending in ".json" alone is no GDR file.
constexpr Extension extensions[] = {
    {".gdr.json", ReplayFormat::GdrJson}, {".gdr2", ReplayFormat::Gdr2},           {".gdr", ReplayFormat::GdrMsgpack},
    {".qfr", ReplayFormat::FrameReplay},  {".dava", ReplayFormat::PositionReplay},
};

bool endsWithIgnoringCase(const std::string& text, const std::string& end) {
  // Without this test a text shorter than the extension would put the start of the compared range
  // before the text itself.
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
    // tolower takes only EOF and values of unsigned char, so a negative char from a non-ASCII path
    // has to be cast first.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

const Extension* extensionOf(const std::string& path) {
  for (const Extension& extension : extensions)
    if (endsWithIgnoringCase(path, extension.text)) return &extension;
  return nullptr;
}

}  // namespace

std::optional<ReplayFormat> formatOfPath(const std::string& path) {
  const Extension* extension = extensionOf(path);
  if (!extension) return std::nullopt;
  return extension->format;
}

ReplayFormat requireFormatOfPath(const std::string& path) {
  if (auto format = formatOfPath(path)) return *format;
  throw std::runtime_error(path + ": unknown replay format (the name must end in " + formatExtensions("or") + ")");
}

std::optional<ReplayFormat> formatOfName(const std::string& name) {
  // "qfr" and ".qfr" both become ".qfr"; an empty name stays empty and matches no entry.
  const std::string withDot = name.empty() || name[0] == '.' ? name : "." + name;
  // Equal length makes the suffix test a match of the whole name: "run.gdr" turns into ".run.gdr",
  // which ends in ".gdr" but is too long.
  for (const Extension& extension : extensions)
    if (withDot.size() == std::char_traits<char>::length(extension.text) &&
        endsWithIgnoringCase(withDot, extension.text))
      return extension.format;
  return std::nullopt;
}

const char* formatName(ReplayFormat format) {
  // The result points into the table's string literal, just past the dot, so it stays valid for
  // the whole run.
  for (const Extension& extension : extensions)
    if (extension.format == format) return extension.text + 1;
  return "";
}

const char* formatDescription(ReplayFormat format) {
  switch (format) {
    case ReplayFormat::FrameReplay: return "frame replay (.qfr)";
    case ReplayFormat::PositionReplay: return "position replay (.dava)";
    case ReplayFormat::GdrJson: return "GDR JSON (.gdr.json)";
    case ReplayFormat::GdrMsgpack: return "GDR MessagePack (.gdr)";
    case ReplayFormat::Gdr2: return "GDR 2 (.gdr2)";
  }
  return "unknown";
}

std::string formatExtensions(const char* conjunction) {
  std::string list;
  const size_t count = std::size(allReplayFormats);
  // With five formats, index 0 gets ".", indexes 1 to 3 get ", ." and index 4 gets the
  // conjunction, as in " or .".
  for (size_t i = 0; i < count; ++i)
    list += (i == 0          ? "."
             : i + 1 < count ? ", ."
                             : std::string(" ") + conjunction + " .") +
            formatName(allReplayFormats[i]);
  return list;
}

std::string formatNames() {
  std::string list;
  for (const ReplayFormat format : allReplayFormats)
    list += (list.empty() ? "" : ", ") + std::string(formatName(format));
  return list;
}

bool isGdr(ReplayFormat format) {
  return format == ReplayFormat::GdrJson || format == ReplayFormat::GdrMsgpack || format == ReplayFormat::Gdr2;
}

std::string replayNameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "a/run.gdr.json" gives "run", while "run.txt" keeps its ending because no entry matches.
  if (const Extension* extension = extensionOf(name))
    name.resize(name.size() - std::char_traits<char>::length(extension->text));
  return name;
}
