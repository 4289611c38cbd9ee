/*
 * Splits a float's bits into an integer mantissa and a right shift.
 */
#include "time/clock_reading.h"

#include <cstring>

ClockRate clockRate(float speed) {
  uint32_t bits;
  std::memcpy(&bits, &speed, sizeof bits);
  const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
  const uint32_t fraction = bits & 0x7FFFFF;
  // Normal: (2^23 + fraction) * 2^(exponent - 150); subnormal: fraction * 2^-149.
  if (exponent == 0) return {fraction, 149};
  // 2.0 has exponent 128 and fraction 0, giving 2^23 / 2^22.
  return {fraction | (1u << 23), 150 - exponent};
}
