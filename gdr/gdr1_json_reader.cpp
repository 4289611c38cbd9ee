// GDR 1 as JSON: RapidJSON's SAX events, handed to the Gdr1Reader.
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "gdr/gdr1_events.h"

namespace gdr1 {

namespace {

// "-0" is negative zero, which no integer holds: as the JSON writers write -0.0, it reads back so.
constexpr Scalar negativeZero{Scalar::Real, false, 0, 0, -0.0};

// A number as RapidJSON has checked its syntax: a whole number while it fits 64 bits, else the
// nearest double. RapidJSON hands numbers over as text because its own precise conversion does
// undefined shifts on a zero with a large exponent ("0e66"); from_chars rounds correctly.
Scalar jsonNumber(const char* text, size_t size) {
  const char* end = text + size;
  if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
    Scalar value{text[0] == '-' ? Scalar::Integer : Scalar::Unsigned};
    const auto [stop, problem] =
        text[0] == '-' ? std::from_chars(text, end, value.integer) : std::from_chars(text, end, value.whole);
    if (problem == std::errc() && stop == end) return text[0] == '-' && value.integer == 0 ? negativeZero : value;
  }
  Scalar value{Scalar::Real};
  const auto [stop, problem] = std::from_chars(text, end, value.real);
  if (problem == std::errc::result_out_of_range) {  // too large, or so small it rounds to zero
    value.real = std::strtod(std::string(text, size).c_str(), nullptr);
    if (!std::isfinite(value.real)) fail("the number " + std::string(text, size) + " is too large");
  } else if (problem != std::errc() || stop != end) {
    fail("the number " + std::string(text, size) + " cannot be read");
  }
  return value;
}

// RapidJSON's SAX events.
struct JsonEvents {
  Gdr1Reader& reader;
  bool Null() { return reader.value({Scalar::Null}), true; }
  bool Bool(bool v) { return reader.value({Scalar::Boolean, v}), true; }
  bool Int(int v) { return reader.value({Scalar::Integer, false, v}), true; }
  bool Uint(unsigned v) { return reader.value({Scalar::Integer, false, static_cast<int64_t>(v)}), true; }
  bool Int64(int64_t v) { return reader.value({Scalar::Integer, false, v}), true; }
  bool Uint64(uint64_t v) { return reader.value({Scalar::Unsigned, false, 0, v}), true; }
  bool Double(double v) { return reader.value({Scalar::Real, false, 0, 0, v}), true; }
  bool RawNumber(const char* v, rapidjson::SizeType size, bool) { return reader.value(jsonNumber(v, size)), true; }
  bool String(const char* v, rapidjson::SizeType size, bool) { return reader.value(textScalar(v, size)), true; }
  bool StartObject() { return reader.open(true, unknownCount), true; }
  bool Key(const char* v, rapidjson::SizeType size, bool) { return reader.key(std::string_view(v, size)), true; }
  bool EndObject(rapidjson::SizeType) { return reader.close(), true; }
  bool StartArray() { return reader.open(false, unknownCount), true; }
  bool EndArray(rapidjson::SizeType) { return reader.close(), true; }
};

const char* jsonProblem(rapidjson::ParseErrorCode code) {
  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty: return "no JSON value";
    case kParseErrorObjectMissName: return "an object key is missing";
    case kParseErrorObjectMissColon: return "a ':' is missing after a key";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "a ',' or '}' is missing";
    case kParseErrorArrayMissCommaOrSquareBracket: return "a ',' or ']' is missing";
    case kParseErrorStringUnicodeEscapeInvalidHex:
    case kParseErrorStringUnicodeSurrogateInvalid:
    case kParseErrorStringEscapeInvalid: return "a string holds an invalid escape";
    case kParseErrorStringMissQuotationMark: return "a string is not closed";
    case kParseErrorStringInvalidEncoding: return "a string is not valid UTF-8";
    case kParseErrorNumberTooBig: return "a number is too large";
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return "a number is cut short";
    default: return "not a JSON value";
  }
}

// Recursive parsing stays shallow: the reader stops it past deepestNesting levels.
constexpr unsigned parseFlags = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag;

size_t byteOrderMarkOf(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest numbers read by hand. Up to 18 digits, a whole number fits 64 bits with either
// sign, as jsonNumber then takes it; a longer one it may take as the nearest double. Up to 17
// digits after the point, and without an exponent, RapidJSON takes a number as it stands.
constexpr size_t longestWholePart = std::numeric_limits<int64_t>::digits10;
constexpr size_t longestFraction = 17;

// The text of the common shape, read by hand. Each reading function returns false when the
// next value is not of its kind or the text ends inside it.
struct Text {
  const char* data;
  size_t size;
  size_t at;
  rapidjson::Reader parser{};  // for values of another shape

  void skipSpace() {
    while (at < size && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t')) ++at;
  }
  // The character c after any white space.
  bool take(char c) {
    skipSpace();
    return at < size && data[at] == c && (++at, true);
  }
  bool word(std::string_view expected) {
    if (expected.size() > size - at || std::string_view(data + at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  }
  // A string without escapes or control characters: its text as it lies.
  bool plainString(std::string_view& text) {
    if (!take('"')) return false;
    for (const size_t start = at; at < size; ++at) {
      const auto c = static_cast<unsigned char>(data[at]);
      if (c == '"') {
        text = std::string_view(data + start, at++ - start);
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
    }
    return false;
  }
  // true, false, null or a number of at most longestWholePart digits before the point and
  // longestFraction after it, as the events would give it.
  bool scalar(Scalar& value) {
    skipSpace();
    if (at == size) return false;
    if (data[at] == 't') return word("true") && (value = {Scalar::Boolean, true}, true);
    if (data[at] == 'f') return word("false") && (value = {Scalar::Boolean, false}, true);
    if (data[at] == 'n') return word("null") && (value = {Scalar::Null}, true);
    const size_t start = at;
    const bool negative = data[at] == '-';
    if (negative) ++at;
    const auto digits = [&](size_t most) {
      const size_t first = at;
      while (at < size && isDigit(data[at]) && at - first < most) ++at;
      return at - first;
    };
    const size_t first = at;
    const size_t whole = digits(longestWholePart);
    if (whole == 0 || (whole > 1 && data[first] == '0')) return false;
    const bool fraction = at < size && data[at] == '.';
    if (fraction && (++at, digits(longestFraction) == 0)) return false;
    if (at < size && (isDigit(data[at]) || data[at] == '.' || data[at] == 'e' || data[at] == 'E')) return false;
    if (fraction) {
      value = jsonNumber(data + start, at - start);
      return true;
    }
    // As jsonNumber takes a whole number, without its search and conversion: the most common
    // value of a replay by far.
    uint64_t number = 0;
    for (size_t i = first; i < first + whole; ++i) number = number * 10 + static_cast<unsigned>(data[i] - '0');
    value = !negative     ? Scalar{Scalar::Unsigned, false, 0, number}
            : number == 0 ? negativeZero
                          : Scalar{Scalar::Integer, false, -static_cast<int64_t>(number)};
    return true;
  }

  // One value, by RapidJSON's events.
  bool valueEvents(Gdr1Reader& reader) {
    rapidjson::MemoryStream stream(data + at, size - at);
    JsonEvents events{reader};
    if (parser.Parse<parseFlags>(stream, events).IsError()) return false;
    at += stream.Tell();
    return true;
  }
};

// An input of the keys Dava reads, each once, with scalar values, read into `fields`; false at
// anything else, with nothing handed to the reader yet.
bool readPlainInput(Gdr1Reader& reader, Text& in, InputFields& fields) {
  if (!in.take('{')) return false;
  fields.clear();
  if (!in.take('}')) {
    do {
      std::string_view key;
      if (!in.plainString(key)) return false;
      const InputKey known = reader.inputKeyOf(key);
      if (known == OtherKey || !fields.claim(known) || !in.take(':') || !in.scalar(fields.values[known])) return false;
    } while (in.take(','));
    if (!in.take('}')) return false;
  }
  reader.input(fields);
  return true;
}

}  // namespace

bool readJsonCommonShape(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  Text in{reinterpret_cast<const char*>(data), size, byteOrderMarkOf(data, size)};
  if (!in.take('{')) return false;
  reader.open(true, unknownCount);
  InputFields fields;  // each plain input's in turn
  if (!in.take('}')) {
    do {
      std::string_view key;
      if (!in.plainString(key)) return false;
      reader.key(key);
      if (!in.take(':')) return false;
      if (key != "inputs" || !in.take('[')) {
        if (!in.valueEvents(reader)) return false;
        continue;
      }
      reader.open(false, unknownCount);
      if (!in.take(']')) {
        do {
          in.skipSpace();
          const size_t inputAt = in.at;
          if (readPlainInput(reader, in, fields)) continue;
          in.at = inputAt;
          if (!in.valueEvents(reader)) return false;
        } while (in.take(','));
        if (!in.take(']')) return false;
      }
      reader.close();
    } while (in.take(','));
    if (!in.take('}')) return false;
  }
  reader.close();
  in.skipSpace();
  return in.at == size;
}

void readJsonEvents(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  const size_t start = byteOrderMarkOf(data, size);
  rapidjson::MemoryStream stream(reinterpret_cast<const char*>(data) + start, size - start);
  rapidjson::Reader parser;
  JsonEvents events{reader};
  const rapidjson::ParseResult result = parser.Parse<parseFlags>(stream, events);
  if (result.IsError() && start + result.Offset() >= size && result.Code() != rapidjson::kParseErrorDocumentEmpty)
    fail("not valid JSON: the data ends before the document does, at byte " + std::to_string(size));
  if (result.IsError())
    fail(std::string("not valid JSON at byte ") + std::to_string(start + result.Offset()) + ": " +
         jsonProblem(result.Code()));
  for (size_t at = start + stream.Tell(); at < size; ++at)
    if (data[at] != ' ' && data[at] != '\t' && data[at] != '\n' && data[at] != '\r')
      fail("data after the end of the JSON document, at byte " + std::to_string(at));
}

}  // namespace gdr1
