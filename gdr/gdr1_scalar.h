#pragma once
// The values of a GDR 1 document as the JSON and MessagePack readers hand them to the Gdr1Reader,
// and what they are taken as. Inside the library only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "gdr/gdr_replay.h"

namespace gdr1 {

[[noreturn]] inline void fail(const std::string& reason) { throw GdrError(reason); }

inline std::string inQuotes(std::string_view key) {
  std::string quoted(1, '"');
  quoted.append(key).push_back('"');
  return quoted;
}

// A single value as a format's reader hands it over; List and Object stand for a container where
// an input's key is read as a single value.
struct Scalar {
  enum Kind { Null, Boolean, Integer, Unsigned, Real, Text, Bytes, List, Object } kind = Null;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t whole = 0;
  double real = 0;
  std::string_view text{};  // only valid during the event
};

inline const char* typeName(Scalar::Kind kind) {
  switch (kind) {
    case Scalar::Null: return "null";
    case Scalar::Boolean: return "true or false";
    case Scalar::Integer:
    case Scalar::Unsigned:
    case Scalar::Real: return "a number";
    case Scalar::Text: return "a string";
    case Scalar::Bytes: return "binary data";
    case Scalar::List: return "a list";
    case Scalar::Object: return "an object";
  }
  return "a value";
}

// A whole number, also when a writer stored it as a float such as 120.0.
inline std::optional<int64_t> wholeNumber(const Scalar& value) {
  if (value.kind == Scalar::Integer) return value.integer;
  if (value.kind == Scalar::Unsigned && value.whole <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(value.whole);
  if (value.kind == Scalar::Real && std::isfinite(value.real) && value.real == std::trunc(value.real) &&
      std::fabs(value.real) < 9.0e15)
    return static_cast<int64_t>(value.real);
  return std::nullopt;
}

inline std::optional<double> realNumber(const Scalar& value) {
  if (value.kind == Scalar::Integer) return static_cast<double>(value.integer);
  if (value.kind == Scalar::Unsigned) return static_cast<double>(value.whole);
  if (value.kind == Scalar::Real) return value.real;
  return std::nullopt;
}

// true/false, or the 1/0 that some writers use.
inline std::optional<bool> truthValue(const Scalar& value) {
  if (value.kind == Scalar::Boolean) return value.boolean;
  if (auto number = wholeNumber(value); number && (*number == 0 || *number == 1)) return *number == 1;
  return std::nullopt;
}

inline std::optional<uint32_t> floatBits(const Scalar& value) {
  const auto number = wholeNumber(value);
  if (!number || *number < 0 || *number > 0xFFFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

inline Scalar textScalar(const char* data, size_t size) {
  Scalar value{Scalar::Text};
  value.text = std::string_view(data, size);
  return value;
}

}  // namespace gdr1
