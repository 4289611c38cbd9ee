// The text form's decimals: a short decimal is read by a division of its digits, any other by
// from_chars; either way the value must be the one from_chars gives, for floats and doubles,
// on named cases at the edges of the short form, on random decimals of up to 20 digits, and on
// random ones about the largest digits, places and exponents the short form takes.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "tools/text_values.h"

namespace {

// What from_chars reads of the whole decimal ("+" in front allowed), as the reader takes it.
template <typename Number>
bool fromChars(std::string decimal, Number& value) {
  if (!decimal.empty() && decimal[0] == '+') decimal.erase(0, 1);
  if (decimal.empty() || decimal[0] == '+') return false;
  const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  return error == std::errc() && end == decimal.data() + decimal.size();
}

void expectAsFromChars(const std::string& decimal) {
  SCOPED_TRACE(decimal);
  float single = 0;
  const bool singleRead = fromChars(decimal, single);
  const std::optional<uint32_t> singleBits = floatOf(decimal, "");
  ASSERT_EQ(singleBits.has_value(), singleRead);
  if (singleRead) {
    uint32_t expected;
    std::memcpy(&expected, &single, 4);
    EXPECT_EQ(*singleBits, expected);
  }
  double wide = 0, read = 0;
  const bool wideRead = fromChars(decimal, wide);
  ASSERT_EQ(doubleOf(decimal, "", read), wideRead);
  if (wideRead) {
    uint64_t expected, got;
    std::memcpy(&expected, &wide, 8);
    std::memcpy(&got, &read, 8);
    EXPECT_EQ(got, expected);
  }
}

TEST(TextValues, DecimalsReadAsFromCharsReadsThem) {
  const char* named[] = {"0",
                         "-0",
                         "-0.0",
                         "+2.5",
                         "007.50",
                         "0.1",
                         "0.3",
                         "-123.456",
                         "16777216",  // 2^24, the largest whole number of the short form for a float
                         "16777217",  // one past it: from_chars rounds it
                         "1677721.7",
                         "0.0000000001",
                         "0.00000000001",  // ten places, then eleven
                         "9007199254740992",
                         "9007199254740993",  // 2^53 and one past it, for a double
                         "0.0000000000000000000001",
                         "1234567890123456789",
                         "12345678901234567890",
                         "1.",
                         ".5",
                         ".",
                         "-",
                         "--1",
                         "+-1",
                         "++1",
                         "1.2.3",
                         "1e5",
                         "1E-3",
                         "inf",
                         "nan",
                         "-nan",
                         "0x10",
                         "3.4028235e38",
                         "3.5e38",
                         "1 ",
                         "",
                         "12a"};
  for (const char* decimal : named) expectAsFromChars(decimal);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(1, 20), digit(0, 9), coin(0, 3);
  for (int round = 0; round < 20000; ++round) {
    std::string decimal = coin(random) == 0 ? "-" : "";
    const int digits = length(random);
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int i = 0; i < digits; ++i) {
      if (i == point && i != 0) decimal += '.';
      decimal += static_cast<char>('0' + digit(random));
    }
    expectAsFromChars(decimal);
  }
  // Whole numbers about the largest the short form takes, with up to 24 places.
  std::uniform_int_distribution<uint64_t> whole(0, uint64_t{1} << 25), wideWhole(0, uint64_t{1} << 54);
  std::uniform_int_distribution<int> places(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string digits = std::to_string(round % 2 ? whole(random) : wideWhole(random));
    const size_t place = static_cast<size_t>(places(random));
    if (digits.size() <= place) digits.insert(0, place + 1 - digits.size(), '0');
    if (place) digits.insert(digits.size() - place, ".");
    expectAsFromChars(digits);
    const int exponent = std::uniform_int_distribution<int>(-25, 25)(random);
    expectAsFromChars(digits + (exponent < 0 ? "e" : "e+") + std::to_string(exponent));
  }
}

}  // namespace
