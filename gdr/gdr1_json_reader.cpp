// GDR 1 as JSON: RapidJSON's SAX events, handed to the Gdr1Reader.
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstdlib>

#include "gdr/gdr1_events.h"

namespace gdr1 {

namespace {

// A number as RapidJSON has checked its syntax: a whole number while it fits 64 bits, else the
// nearest double. RapidJSON hands numbers over as text because its own precise conversion does
// undefined shifts on a zero with a large exponent ("0e66"); from_chars rounds correctly.
Scalar jsonNumber(const char* text, size_t size) {
  const char* end = text + size;
  if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
    Scalar value{text[0] == '-' ? Scalar::Integer : Scalar::Unsigned};
    const auto [stop, problem] =
        text[0] == '-' ? std::from_chars(text, end, value.integer) : std::from_chars(text, end, value.whole);
    if (problem == std::errc() && stop == end) return value;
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
  bool StartObject() { return reader.open(true, static_cast<size_t>(-1)), true; }
  bool Key(const char* v, rapidjson::SizeType size, bool) { return reader.onKey(std::string_view(v, size)), true; }
  bool EndObject(rapidjson::SizeType) { return reader.close(), true; }
  bool StartArray() { return reader.open(false, static_cast<size_t>(-1)), true; }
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

}  // namespace

void readJsonEvents(Gdr1Reader& reader, const uint8_t* data, size_t size) {
  size_t start = 0;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) start = 3;  // a byte order mark
  rapidjson::MemoryStream stream(reinterpret_cast<const char*>(data) + start, size - start);
  rapidjson::Reader parser;
  JsonEvents events{reader};
  // Recursive parsing stays shallow: the reader stops it past deepestNesting levels.
  constexpr unsigned flags = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = parser.Parse<flags>(stream, events);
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
