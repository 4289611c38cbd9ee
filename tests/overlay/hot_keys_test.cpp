// The keyboard hook: every key code echoed on its own line, Shift shows and hides the
// overlay, C requests a frame step, and keys reach the game only while the overlay lets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bot_state.h"
#include "host/game_functions.h"
#include "overlay/hot_keys.h"
#include "overlay/overlay_state.h"

namespace {

struct Forwarded {
  void* dispatcher;
  int key;
  bool down;
};
std::vector<Forwarded> forwarded;

bool DAVA_THISCALL gameKeyboard(void* dispatcher, int key, bool down) {
  forwarded.push_back({dispatcher, key, down});
  // Even codes give true and odd ones false, so Shift (16) and C (67) bring back different
  // results.
  return key % 2 == 0;  // a result the hook must hand back unchanged
}

class HotKeys : public ::testing::Test {
 protected:
  // The overlay, the bot and the list are globals shared by all tests, so each test starts by
  // setting what it relies on.
  void SetUp() override {
    forwarded.clear();
    overlay.visible = false;
    overlay.keyboardPassThrough = true;
    bot.stepRequested = false;
    gameDispatchKeyboard.real = gameKeyboard;
  }
  // Takes the fake out again, so that code run after the test does not call it.
  void TearDown() override { gameDispatchKeyboard.real = nullptr; }

  // Runs the hook and returns what it printed.
  std::string press(int key, bool down, bool* result = nullptr) {
    testing::internal::CaptureStdout();
    // The hook prints while it runs, so the capture has to surround this call.
    const bool handled = keyboardDispatchHook(dispatcher, key, down);
    if (result) *result = handled;
    return testing::internal::GetCapturedStdout();
  }

  int dispatcherObject = 0;
  void* dispatcher = &dispatcherObject;
};

TEST_F(HotKeys, EchoesEveryKeyCodeOnItsOwnLineDownAndUp) {
  EXPECT_EQ(press(67, true), "67\n");
  EXPECT_EQ(press(67, false), "67\n");
  EXPECT_EQ(press(16, false), "16\n");
  EXPECT_EQ(press(1234, true), "1234\n");
  overlay.keyboardPassThrough = false;
  EXPECT_EQ(press(65, true), "65\n") << "the echo does not depend on the pass-through";
}

TEST_F(HotKeys, ShiftDownFlipsTheOverlayAndShiftUpDoesNothing) {
  press(16, true);
  EXPECT_TRUE(overlay.visible);
  press(16, false);
  EXPECT_TRUE(overlay.visible);
  press(16, true);
  EXPECT_FALSE(overlay.visible);
  EXPECT_FALSE(bot.stepRequested);
}

TEST_F(HotKeys, CDownRequestsAStepAlsoWhileTheOverlayHoldsTheKeyboard) {
  press(67, false);
  EXPECT_FALSE(bot.stepRequested) << "key up requests nothing";
  // The key up above was passed on to the game. Without this the list would not be empty at the
  // end, whatever the second press did.
  forwarded.clear();
  overlay.visible = true;
  overlay.keyboardPassThrough = false;
  press(67, true);
  EXPECT_TRUE(bot.stepRequested);
  EXPECT_TRUE(overlay.visible) << "C leaves the overlay alone";
  EXPECT_TRUE(forwarded.empty());
}

TEST_F(HotKeys, OtherKeysChangeNothing) {
  // The neighbours of 16 and 67, and 99, the character code of a small c: the hook compares key
  // codes, not letters.
  for (int key : {15, 17, 66, 68, 99}) press(key, true);
  EXPECT_FALSE(overlay.visible);
  EXPECT_FALSE(bot.stepRequested);
}

TEST_F(HotKeys, ForwardsEveryEventWithItsResultWhilePassingThrough) {
  bool result = false;
  press(16, true, &result);  // hot keys still reach the game as ordinary keys
  EXPECT_TRUE(result);
  press(67, false, &result);
  EXPECT_FALSE(result);
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].dispatcher, dispatcher);
  EXPECT_EQ(forwarded[0].key, 16);
  EXPECT_TRUE(forwarded[0].down);
  EXPECT_EQ(forwarded[1].key, 67);
  EXPECT_FALSE(forwarded[1].down);
}

TEST_F(HotKeys, KeepsEventsFromTheGameWhileTheOverlayHoldsTheKeyboard) {
  overlay.keyboardPassThrough = false;
  // Starts as true so that false has to come from the hook. The fake would answer true for 66, so
  // false also shows that the game was not asked.
  bool result = true;
  press(66, true, &result);
  EXPECT_FALSE(result);
  EXPECT_TRUE(forwarded.empty());
}

TEST_F(HotKeys, WithoutTheEnginesDispatchTheHookStillWorks) {
  // With no function to pass the key to, the hook still echoes and flips the overlay, and it
  // reports the key as not handled.
  gameDispatchKeyboard.real = nullptr;
  bool result = true;
  EXPECT_EQ(press(16, true, &result), "16\n");
  EXPECT_FALSE(result);
  EXPECT_TRUE(overlay.visible);
}

}  // namespace
