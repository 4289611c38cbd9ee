// The engine seam against an engine without the application's entries (fake_cocos_partial.def):
// the console names each missing entry once, the frame interval cannot be set and says so by
// its result, and what the engine does have still works.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "host/engine.h"

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(EngineMissingEntry, IsNamedOnceAndItsCallsReportFailure) {
  ASSERT_NE(LoadLibraryA("libcocos2d.dll"), nullptr);
  testing::internal::CaptureStdout();
  const bool firstSet = engineSetFrameInterval(1.0 / 240.0);
  const bool secondSet = engineSetFrameInterval(1.0 / 30.0);
  double seconds = 0.0;
  const bool read = engineGetAnimationInterval(seconds);
  const std::string console = testing::internal::GetCapturedStdout();

  EXPECT_FALSE(firstSet);
  EXPECT_FALSE(secondSet);
  EXPECT_TRUE(read);
  EXPECT_EQ(seconds, 1.0 / 60.0);
  EXPECT_EQ(count(console, "?sharedApplication@CCApplication@cocos2d@@SAPAV12@XZ not found"), 1u) << console;
  EXPECT_EQ(count(console, "?setAnimationInterval@CCApplication@cocos2d@@UAEXN@Z not found"), 1u) << console;
  EXPECT_EQ(count(console, "not found"), 2u) << console;  // the entries that are there are not named
  EXPECT_NE(console.find("setting the frame rate"), std::string::npos) << console;
}

}  // namespace
