// The font file check that keeps cut-off and foreign files from the library's TrueType reader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "overlay/font_file_check.h"

namespace {

struct Table {
  std::string tag;
  uint32_t length;
  uint32_t offset = 0;  // 0: placed after the directory
};

// Writes the highest byte first, as sfnt files store numbers: 0x00010000 becomes 00 01 00 00. The
// four bytes have to exist already.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A font file's outline: the sfnt header, the table directory, and zeroed tables.
std::vector<uint8_t> sfnt(const std::vector<Table>& tables, uint32_t version = 0x00010000) {
  std::vector<uint8_t> bytes(12 + 16 * tables.size());
  put32(bytes, 0, version);
  bytes[4] = static_cast<uint8_t>(tables.size() >> 8);
  bytes[5] = static_cast<uint8_t>(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    const size_t record = 12 + 16 * i;
    for (int c = 0; c < 4; ++c) bytes[record + c] = static_cast<uint8_t>(tables[i].tag[c]);
    // A table without a place of its own goes to the present end of the file. With seven tables
    // the directory ends at 12 + 7 * 16 = 124, so cmap starts there and glyf at 128.
    const uint32_t offset = tables[i].offset ? tables[i].offset : static_cast<uint32_t>(bytes.size());
    put32(bytes, record + 8, offset);
    put32(bytes, record + 12, tables[i].length);
    // A table with a given offset adds no bytes, which lets a row claim data that the file does
    // not hold.
    if (!tables[i].offset) bytes.resize(bytes.size() + tables[i].length);
  }
  return bytes;
}

const std::vector<Table> complete = {{"cmap", 4}, {"glyf", 8}, {"head", 54}, {"hhea", 36},
                                     {"hmtx", 4}, {"loca", 4}, {"maxp", 6}};

std::vector<Table> without(const std::string& tag) {
  std::vector<Table> tables;
  for (const Table& table : complete)
    if (table.tag != tag) tables.push_back(table);
  return tables;
}

// Replaces the table of that tag, or adds it if there is none. It lands last, so the directory
// need not be sorted by tag.
std::vector<Table> with(const std::string& tag, uint32_t length, uint32_t offset = 0) {
  std::vector<Table> tables = without(tag);
  tables.push_back({tag, length, offset});
  return tables;
}

std::vector<uint8_t> systemFont() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FontFileCheck, AcceptsWholeFontsAndRefusesWhatTheReaderWouldReadPast) {
  const std::vector<uint8_t> font = systemFont();
  // If the font is not installed the vector is empty, and begin() + 1024 below would run past its
  // end. The test has to stop here.
  ASSERT_GT(font.size(), 10000u);
  std::vector<Table> cff = without("glyf");
  cff = [&] {
    std::vector<Table> tables;
    for (const Table& table : cff)
      if (table.tag != "loca") tables.push_back(table);
    // Tags are four characters, so this one ends in a space. It stands in for both glyf and loca.
    tables.push_back({"CFF ", 16});
    return tables;
  }();
  // In the wrapping row 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which seems to lie inside the file.
  // A check that adds offset and length in 32 bits would accept it.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool whole;
  } rows[] = {
      {"a system font", font, true},
      {"its first kilobyte", std::vector<uint8_t>(font.begin(), font.begin() + 1024), false},
      {"its directory only", std::vector<uint8_t>(font.begin(), font.begin() + 12), false},
      {"every needed table", sfnt(complete), true},
      {"an OpenType font with CFF outlines", sfnt(cff, 0x4F54544F), true},
      {"not a font tag", sfnt(complete, 0x12345678), false},
      {"a font collection", sfnt(complete, 0x74746366), false},
      {"no tables", sfnt({}), false},
      {"no hmtx", sfnt(without("hmtx")), false},
      {"glyf without loca", sfnt(without("loca")), false},
      {"a head too short for the fields read", sfnt(with("head", 53)), false},
      {"a table past the end", sfnt(with("hmtx", 4, 100000)), false},
      {"a table whose end wraps around", sfnt(with("hmtx", 0x20, 0xFFFFFFF0u)), false},
      {"empty", {}, false},
  };
  for (const auto& row : rows) EXPECT_EQ(fontFileLooksWhole(row.bytes.data(), row.bytes.size()), row.whole) << row.name;
}
