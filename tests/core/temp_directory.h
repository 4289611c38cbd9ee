#pragma once
// Runs each test in a fresh temporary current directory, so that replays saved on level
// completion land there and not beside the test program.
#include <gtest/gtest.h>

#include "tests/support/temp_current_folder.h"

class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.enter("dava-core")); }
  void TearDown() override { folder_.leave(); }

 private:
  TempCurrentFolder folder_;
};
