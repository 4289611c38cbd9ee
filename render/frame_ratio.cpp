#include "render/frame_ratio.h"

#include <cmath>
#include <cstdio>

namespace {

// A step stored as a float is off its exact rate by about 1e-7 relative (1/60 s reads back as
// 59.9999976 frames per second); a true mismatch such as 144 against 60 is far larger.
constexpr double rateTolerance = 1e-4;

std::string describe(const char* format, double a, double b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

FrameRatio frameRatio(float fixedStep, int outputRate) {
  FrameRatio result;
  if (outputRate <= 0) {
    result.problem = "the output frame rate must be a positive whole number";
    return result;
  }
  if (!std::isfinite(fixedStep) || fixedStep <= 0.0f) {
    result.problem = "the replay has no usable frame rate";
    return result;
  }
  const double gameRate = 1.0 / static_cast<double>(fixedStep);
  const double multiple = gameRate / outputRate;
  const double whole = std::round(multiple);
  if (whole < 1.0 || std::fabs(multiple - whole) > rateTolerance * multiple) {
    result.problem = describe("the game runs at %.6g frames per second, not a whole multiple of %.6g", gameRate,
                              static_cast<double>(outputRate));
    return result;
  }
  result.ratio = static_cast<int>(whole);
  return result;
}
