#include "tools/text_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/utf8_sequence.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendBits(std::string& out, uint64_t bits, int digits) {
  out += " 0x";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(bits >> shift) & 15];
}

std::optional<uint64_t> bitsOf(std::string_view token, size_t digits) {
  if (!isBitsToken(token, digits)) return std::nullopt;
  uint64_t bits = 0;
  std::from_chars(token.data() + 2, token.data() + token.size(), bits, 16);
  return bits;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// whole x 10^power as a double when the double holds it exactly: a whole number below 2^53, or
// one that 5^-power divides, over 2^-power; nothing otherwise.
std::optional<double> exactDecimal(uint64_t whole, int power) {
  constexpr uint64_t exactLimit = uint64_t{1} << 53;
  if (whole >= exactLimit || power > 22 || power < -22) return std::nullopt;
  uint64_t scale = 1;
  for (int i = 0; i < (power >= 0 ? power : -power); ++i) scale *= power >= 0 ? 10 : 5;
  if (power >= 0) {
    if (whole > (exactLimit - 1) / scale) return std::nullopt;
    return static_cast<double>(whole * scale);
  }
  if (whole % scale != 0) return std::nullopt;
  return static_cast<double>(whole / scale) / static_cast<double>(uint64_t{1} << -power);
}

// The decimal of a few digits that nearly every value of a replay's text is ("-12.5",
// "4.5e+06"): digits, a point and digits or not, an exponent or not, a minus sign or not. Its
// digits as a whole number that the type holds exactly, and a power of ten that it holds exactly
// too: their product or quotient, which the one operation rounds to the nearest, as from_chars
// does; or, where that does not hold, the exact value as a double, rounded once to the type.
// Nothing for any other decimal.
template <typename Number>
std::optional<Number> shortDecimalOf(std::string_view token) {
  // The largest whole number and power of ten that the type holds exactly: 2^24 and 10^10 for a
  // float, 2^53 and 10^22 for a double.
  constexpr uint64_t wholeLimit = uint64_t{1} << std::numeric_limits<Number>::digits;
  constexpr int powerLimit = std::numeric_limits<Number>::digits == 24 ? 10 : 22;
  constexpr Number powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = !token.empty() && token[0] == '-';
  size_t at = negative ? 1 : 0, digits = 0;
  int places = 0;
  uint64_t whole = 0;
  bool point = false;
  for (; at < token.size() && token[at] != 'e' && token[at] != 'E'; ++at) {
    const char c = token[at];
    if (c == '.' && !point && digits != 0) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || digits == 19) return std::nullopt;
    whole = whole * 10 + static_cast<uint64_t>(c - '0');
    ++digits;
    places += point;
  }
  if (digits == 0 || (point && places == 0)) return std::nullopt;
  int exponent = 0;
  if (at < token.size()) {
    std::string_view rest = token.substr(at + 1);
    const bool down = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) rest.remove_prefix(1);
    if (rest.empty() || rest.size() > 3) return std::nullopt;
    for (const char c : rest) {
      if (c < '0' || c > '9') return std::nullopt;
      exponent = exponent * 10 + (c - '0');
    }
    if (down) exponent = -exponent;
  }
  const int power = exponent - places;
  Number value;
  if (whole <= wholeLimit && power <= powerLimit && power >= -powerLimit) {
    const Number digitsValue = static_cast<Number>(whole);
    value = power >= 0 ? digitsValue * powersOfTen[power] : digitsValue / powersOfTen[-power];
  } else if (const std::optional<double> exact = exactDecimal(whole, power)) {
    value = static_cast<Number>(*exact);  // the one rounding, from the exact value
  } else {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// A decimal as from_chars reads it, the whole token; "+" in front is allowed too.
template <typename Number>
bool decimalOf(std::string_view token, Number& value) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  if (token.empty() || token[0] == '+') return false;
  if (const std::optional<Number> quick = shortDecimalOf<Number>(token)) {
    value = *quick;
    return true;
  }
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

}  // namespace

void appendFloat(std::string& out, uint32_t bits, bool withBits) {
  float value;
  std::memcpy(&value, &bits, 4);
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<size_t>(end - text));
  // The shortest decimal gives back every float but a NaN, whose payload it does not hold.
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  if (withBits || (nan && floatOf(std::string_view(text, static_cast<size_t>(end - text)), "") != bits))
    appendBits(out, bits, 8);
}

void appendDouble(std::string& out, const double& value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<size_t>(end - text));
  double back = 0;
  uint64_t backBits = ~bits;
  if (decimalOf(std::string_view(text, static_cast<size_t>(end - text)), back)) std::memcpy(&backBits, &back, 8);
  if (backBits != bits) appendBits(out, bits, 16);
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (size_t at = 0; at < text.size();) {
    uint32_t point;
    const size_t length = utf8SequenceAt(text, at, point);
    const auto byte = static_cast<uint8_t>(text[at]);
    if (length > 1) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    ++at;
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += '"';
}

void appendHex(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    out += hexDigits[static_cast<uint8_t>(c) >> 4];
    out += hexDigits[static_cast<uint8_t>(c) & 15];
  }
}

bool isBitsToken(std::string_view token, size_t digits) {
  if (token.size() != 2 + digits || token[0] != '0' || (token[1] != 'x' && token[1] != 'X')) return false;
  for (size_t i = 2; i < token.size(); ++i)
    if (hexValue(token[i]) < 0) return false;
  return true;
}

std::optional<uint32_t> floatOf(std::string_view decimal, std::string_view bits) {
  float value;
  if (!decimalOf(decimal, value)) return std::nullopt;
  uint32_t fromDecimal;
  std::memcpy(&fromDecimal, &value, 4);
  if (bits.empty()) return fromDecimal;
  const auto given = bitsOf(bits, 8);
  if (!given) return std::nullopt;
  const auto isNan = [](uint32_t b) { return (b & 0x7F800000u) == 0x7F800000u && (b & 0x007FFFFFu) != 0; };
  if (*given == fromDecimal || (isNan(fromDecimal) && isNan(static_cast<uint32_t>(*given))))
    return static_cast<uint32_t>(*given);
  return fromDecimal;
}

bool doubleOf(std::string_view decimal, std::string_view bits, double& value) {
  double read;
  if (!decimalOf(decimal, read)) return false;
  if (bits.empty()) {
    std::memcpy(&value, &read, 8);
    return true;
  }
  const auto given = bitsOf(bits, 16);
  if (!given) return false;
  uint64_t fromDecimal;
  std::memcpy(&fromDecimal, &read, 8);
  const auto isNan = [](uint64_t b) {
    return (b & 0x7FF0000000000000u) == 0x7FF0000000000000u && (b & 0x000FFFFFFFFFFFFFu) != 0;
  };
  const uint64_t chosen = *given == fromDecimal || (isNan(fromDecimal) && isNan(*given)) ? *given : fromDecimal;
  std::memcpy(&value, &chosen, 8);
  return true;
}

std::optional<std::string> quotedOf(std::string_view text, size_t& length) {
  std::string value;
  for (size_t at = 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      length = at + 1;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    switch (text[at]) {
      case '"': value += '"'; break;
      case '\\': value += '\\'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'x': {
        if (at + 2 >= text.size() || hexValue(text[at + 1]) < 0 || hexValue(text[at + 2]) < 0) return std::nullopt;
        value += static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
        at += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> hexOf(std::string_view token) {
  if (token.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes(token.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = hexValue(token[2 * i]), low = hexValue(token[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return bytes;
}
