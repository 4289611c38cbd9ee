#pragma once
// The values of the replay text form, written and read back exactly:
//   - a float or double as its shortest decimal, which gives the same value back, followed by
//     its bits ("0x3C888889") where asked or where the decimal cannot give them (a NaN's
//     payload). On reading, the bits count while the decimal still names the same value (any
//     NaN for a NaN), and the decimal counts once it has been edited to another;
//   - text in double quotes: UTF-8 as it is, with \" \\ \n \r \t and \xHH for other control
//     bytes and for bytes that are not UTF-8;
//   - bytes as lower-case hex pairs.
// Readers take the token (or text) and return nothing when it is not a value of the kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

void appendFloat(std::string& out, uint32_t bits, bool withBits);
void appendDouble(std::string& out, const double& value);
void appendQuoted(std::string& out, std::string_view text);
void appendHex(std::string& out, std::string_view bytes);

// A float from its decimal and, when given (empty otherwise), its bits; as bits.
std::optional<uint32_t> floatOf(std::string_view decimal, std::string_view bits);
// A double from its decimal and its optional bits, stored into `value` through memory.
bool doubleOf(std::string_view decimal, std::string_view bits, double& value);
// Whether the token is a bits token ("0x" and hex digits) of `digits` digits.
bool isBitsToken(std::string_view token, size_t digits);

// The text inside a quoted token that begins at text[0] with '"'; `length` gets the token's
// length with both quotes. Nothing when it does not end or holds an escape of no kind above.
std::optional<std::string> quotedOf(std::string_view text, size_t& length);
std::optional<std::vector<uint8_t>> hexOf(std::string_view token);
