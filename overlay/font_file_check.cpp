/*
 * Walks a font file's table directory once and checks each record against the file size, noting
 * which needed tables it meets. After the walk it decides whether the required tables and one kind
 * of outline were found. Numbers in the file are big-endian, so they are assembled byte by byte,
 * which also works at any alignment.
 */
#include "overlay/font_file_check.h"

#include <cstring>

namespace {

uint32_t bigEndian32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}
uint16_t bigEndian16(const uint8_t* at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

// The first four bytes of the single-font formats the reader opens.
bool knownTag(const uint8_t* data) {
  static const uint8_t tags[][4] = {
      {0, 1, 0, 0}, {'1', 0, 0, 0}, {'t', 'r', 'u', 'e'}, {'t', 'y', 'p', '1'}, {'O', 'T', 'T', 'O'}};
  for (const auto& tag : tags)
    if (std::memcmp(data, tag, 4) == 0) return true;
  return false;
}

struct NeededTable {
  const char* tag;   // four characters
  uint32_t minimum;  // bytes the reader reads at fixed places in it
  bool found;
};

}  // namespace

bool fontFileLooksWhole(const uint8_t* data, size_t size) {
  constexpr size_t headerSize = 12;  // sfnt version, numTables, searchRange, entrySelector, rangeShift
  constexpr size_t recordSize = 16;  // tag, checksum, offset, length
  // The size test comes before knownTag, which reads four bytes without checking.
  if (!data || size < headerSize || !knownTag(data)) return false;
  const size_t tableCount = bigEndian16(data + 4);
  // Dividing the room left avoids a product that could overflow: 44 bytes leave 32 after the
  // header, so at most 2 records.
  if (tableCount == 0 || tableCount > (size - headerSize) / recordSize) return false;

  // Order matters: the first five are required, and the last three are the outline tables, tested
  // by index below.
  NeededTable needed[] = {{"cmap", 4, false}, {"head", 54, false}, {"hhea", 36, false}, {"hmtx", 0, false},
                          {"maxp", 6, false}, {"glyf", 0, false},  {"loca", 0, false},  {"CFF ", 0, false}};
  for (size_t index = 0; index < tableCount; ++index) {
    const uint8_t* record = data + headerSize + index * recordSize;
    // Held in 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 plus length 0x20 would come to
    // 0x10 in 32 bits and pass.
    const uint64_t offset = bigEndian32(record + 8);
    const uint64_t length = bigEndian32(record + 12);
    if (offset + length > size) return false;
    for (NeededTable& table : needed)
      if (std::memcmp(record, table.tag, 4) == 0) {
        if (length < table.minimum) return false;
        table.found = true;
      }
  }
  for (int index = 0; index < 5; ++index)
    if (!needed[index].found) return false;
  const bool outlines = (needed[5].found && needed[6].found) || needed[7].found;
  return outlines;
}
