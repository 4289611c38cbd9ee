// GDR 1 as MessagePack: msgpack-cxx's visitor events, handed to the Gdr1Reader.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "gdr/gdr1_events.h"

namespace gdr1 {

namespace {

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
    if (inKey) return reader.onKey(std::string_view(v, size)), true;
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

}  // namespace

void readMsgpackEvents(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  MsgpackEvents events{reader};
  size_t offset = 0;
  const auto result = msgpack::detail::parse_imp(reinterpret_cast<const char*>(data), size, offset, events);
  if (result == msgpack::PARSE_CONTINUE || events.cutShort)
    fail("not valid MessagePack: the data ends inside a value, at byte " + std::to_string(size));
  if (result != msgpack::PARSE_SUCCESS && result != msgpack::PARSE_EXTRA_BYTES)
    fail("not valid MessagePack: a byte that begins no value, at byte " + std::to_string(events.errorAt));
  if (offset < size) fail("data after the end of the MessagePack document, at byte " + std::to_string(offset));
}

}  // namespace gdr1
