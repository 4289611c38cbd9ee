// GDR 1 as MessagePack: msgpack-cxx's visitor events, handed to the Gdr1Reader.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <bit>
#include <optional>
#include <string_view>

#include "gdr/gdr1_events.h"

namespace gdr1 {

namespace {

// msgpack-cxx's visitor events. None returns false (a refusal throws), so a parse that fails
// has said why: insufficient_bytes at the end of the data, parse_error at any other byte.
struct MsgpackEvents {
  Gdr1Reader& reader;
  bool inKey = false;
  size_t errorAt = 0;
  bool cutShort = false;

  bool scalar(const Scalar& value) {
    if (inKey) fail("an object key is not a string (found " + std::string(typeName(value.kind)) + ")");
    reader.value(value);
    return true;
  }
  bool visit_nil() { return scalar({Scalar::Null}); }
  bool visit_boolean(bool v) { return scalar({Scalar::Boolean, v}); }
  bool visit_positive_integer(uint64_t v) { return scalar({Scalar::Unsigned, false, 0, v}); }
  bool visit_negative_integer(int64_t v) { return scalar({Scalar::Integer, false, v}); }
  bool visit_float32(float v) { return scalar({Scalar::Real, false, 0, 0, v}); }
  bool visit_float64(double v) { return scalar({Scalar::Real, false, 0, 0, v}); }
  bool visit_str(const char* v, uint32_t size) {
    if (inKey) return reader.key(std::string_view(v, size)), true;
    return scalar(textScalar(v, size));
  }
  bool visit_bin(const char*, uint32_t) { return scalar({Scalar::Bytes}); }
  bool visit_ext(const char*, uint32_t) { return scalar({Scalar::Bytes}); }
  bool start_array(uint32_t size) {
    if (inKey) fail("an object key is not a string (found a list)");
    return reader.open(false, size), true;
  }
  bool start_array_item() { return true; }
  bool end_array_item() { return true; }
  bool end_array() { return reader.close(), true; }
  bool start_map(uint32_t size) {
    if (inKey) fail("an object key is not a string (found an object)");
    return reader.open(true, size), true;
  }
  bool start_map_key() { return inKey = true; }
  bool end_map_key() { return !(inKey = false); }
  bool start_map_value() { return true; }
  bool end_map_value() { return true; }
  bool end_map() { return reader.close(), true; }
  void parse_error(size_t, size_t at) { errorAt = at; }
  void insufficient_bytes(size_t, size_t at) {
    errorAt = at;
    cutShort = true;
  }
  bool referenced() const { return false; }
  void set_referenced(bool) {}
};

// The bytes of the common shape, read by hand. Each reading function returns false when the
// next value is not of its kind or does not fit in what is left.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at;

  bool has(size_t count) const { return count <= size - at; }
  uint64_t bigEndian(size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | data[at++];
    return value;
  }

  // The count after a header byte: in its low bits in the fix form (fixFirst to fixFirst +
  // fixMost), else in the 1, 2 or 4 big-endian bytes after the marker of that width (a marker
  // of 0: the format has no such form).
  bool count(uint8_t fixFirst, uint8_t fixMost, const uint8_t (&markers)[3], size_t& result) {
    if (!has(1)) return false;
    const uint8_t first = data[at++];
    if (first >= fixFirst && first - fixFirst <= fixMost) return result = first - fixFirst, true;
    for (size_t form = 0; form < 3; ++form)
      if (markers[form] && first == markers[form]) {
        const size_t width = size_t{1} << form;
        if (!has(width)) return false;
        result = static_cast<size_t>(bigEndian(width));
        return true;
      }
    return false;
  }
  bool map(size_t& entries) { return count(0x80, 15, {0, 0xde, 0xdf}, entries); }
  bool list(size_t& elements) { return count(0x90, 15, {0, 0xdc, 0xdd}, elements); }
  bool string(std::string_view& text) {
    size_t length;
    if (!count(0xa0, 31, {0xd9, 0xda, 0xdb}, length) || !has(length)) return false;
    text = std::string_view(reinterpret_cast<const char*>(data) + at, length);
    at += length;
    return true;
  }

  // nil, true, false, an integer or a float, as msgpack-cxx's events hand them over.
  bool scalar(Scalar& value) {
    if (!has(1)) return false;
    const uint8_t first = data[at++];
    if (first <= 0x7f) return value = {Scalar::Unsigned, false, 0, first}, true;
    if (first >= 0xe0) return value = {Scalar::Integer, false, static_cast<int8_t>(first)}, true;
    const auto wide = [&](size_t width) { return has(width) ? std::optional(bigEndian(width)) : std::nullopt; };
    std::optional<uint64_t> bits;
    switch (first) {
      case 0xc0: return value = {Scalar::Null}, true;
      case 0xc2: return value = {Scalar::Boolean, false}, true;
      case 0xc3: return value = {Scalar::Boolean, true}, true;
      case 0xcc:
      case 0xcd:
      case 0xce:
      case 0xcf:
        if (!(bits = wide(size_t{1} << (first - 0xcc)))) return false;
        return value = {Scalar::Unsigned, false, 0, *bits}, true;
      case 0xd0: return (bits = wide(1)) && (value = {Scalar::Integer, false, static_cast<int8_t>(*bits)}, true);
      case 0xd1: return (bits = wide(2)) && (value = {Scalar::Integer, false, static_cast<int16_t>(*bits)}, true);
      case 0xd2: return (bits = wide(4)) && (value = {Scalar::Integer, false, static_cast<int32_t>(*bits)}, true);
      case 0xd3: return (bits = wide(8)) && (value = {Scalar::Integer, false, static_cast<int64_t>(*bits)}, true);
      case 0xca:
        if (!(bits = wide(4))) return false;
        return value = {Scalar::Real, false, 0, 0, std::bit_cast<float>(static_cast<uint32_t>(*bits))}, true;
      case 0xcb:
        if (!(bits = wide(8))) return false;
        return value = {Scalar::Real, false, 0, 0, std::bit_cast<double>(*bits)}, true;
    }
    return false;
  }
};

// One value, by msgpack-cxx's events: false when the bytes end inside it or are not MessagePack.
bool readValueEvents(Gdr1Reader& reader, Bytes& in) {
  MsgpackEvents events{reader};
  return msgpack::parse(reinterpret_cast<const char*>(in.data), in.size, in.at, events);
}

// An input of the keys Dava reads, each once, with scalar values, read into `fields`; false at
// anything else, with nothing handed to the reader yet.
bool readPlainInput(Gdr1Reader& reader, Bytes& in, InputFields& fields) {
  size_t keys;
  if (!in.map(keys)) return false;
  fields.clear();
  for (size_t i = 0; i < keys; ++i) {
    std::string_view key;
    if (!in.string(key)) return false;
    const InputKey known = reader.inputKeyOf(key);
    if (known == OtherKey || !fields.claim(known) || !in.scalar(fields.values[known])) return false;
  }
  reader.input(fields);
  return true;
}

}  // namespace

bool readMsgpackCommonShape(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  Bytes in{data, size, 0};
  size_t entries;
  if (!in.map(entries)) return false;
  reader.open(true, entries);
  InputFields fields;  // each plain input's in turn
  for (size_t entry = 0; entry < entries; ++entry) {
    std::string_view key;
    if (!in.string(key)) return false;
    reader.key(key);
    size_t inputs;
    const size_t valueAt = in.at;
    if (key == "inputs" && in.list(inputs)) {
      reader.open(false, inputs);
      for (size_t i = 0; i < inputs; ++i) {
        const size_t inputAt = in.at;
        if (readPlainInput(reader, in, fields)) continue;
        in.at = inputAt;
        if (!readValueEvents(reader, in)) return false;
      }
      reader.close();
      continue;
    }
    in.at = valueAt;
    if (!readValueEvents(reader, in)) return false;
  }
  reader.close();
  return in.at == size;
}

void readMsgpackEvents(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  MsgpackEvents events{reader};
  size_t offset = 0;
  if (!msgpack::parse(reinterpret_cast<const char*>(data), size, offset, events)) {
    if (events.cutShort) fail("not valid MessagePack: the data ends inside a value, at byte " + std::to_string(size));
    fail("not valid MessagePack: a byte that begins no value, at byte " + std::to_string(events.errorAt));
  }
  if (offset < size) fail("data after the end of the MessagePack document, at byte " + std::to_string(offset));
}

}  // namespace gdr1
