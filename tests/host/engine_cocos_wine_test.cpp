// The engine seam on Windows: before libcocos2d.dll is loaded every call does nothing and
// reports failure; once it is, each call reaches the export of its decorated name with the
// engine's calling convention (a wrong convention would lose the receiver or the argument), and
// the frame interval goes to the application, leaving the director's stored one alone.
#include <windows.h>
#include <gtest/gtest.h>

#include "host/engine.h"
#include "tests/host/fake_cocos_state.h"

namespace {

TEST(EngineCocos, WithoutTheEngineCallsDoNothingAndReportFailure) {
  ASSERT_EQ(GetModuleHandleA("libcocos2d.dll"), nullptr);
  double seconds = 7.0;
  EXPECT_FALSE(engineGetAnimationInterval(seconds));
  EXPECT_EQ(seconds, 7.0);
  EXPECT_FALSE(engineSetFrameInterval(0.5));
  EXPECT_EQ(engineGetTimeScale(), 0.0f);
  engineSetDeltaTime(0.5f);
  engineSetTouchDispatch(false);
}

TEST(EngineCocos, CallsReachTheEnginesExports) {
  HMODULE engine = LoadLibraryA("libcocos2d.dll");
  ASSERT_NE(engine, nullptr);
  auto stateOf =
      reinterpret_cast<FakeEngineState* (*)()>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeEngineState")));
  ASSERT_NE(stateOf, nullptr);
  FakeEngineState& state = *stateOf();

  double seconds = 0.0;
  EXPECT_TRUE(engineGetAnimationInterval(seconds));
  EXPECT_EQ(seconds, 1.0 / 60.0);
  EXPECT_EQ(state.lastReceiver, &state.director);

  EXPECT_TRUE(engineSetFrameInterval(1.0 / 240.0));
  EXPECT_EQ(state.application.animationInterval, 1.0 / 240.0);
  EXPECT_EQ(state.application.intervalSets, 1);
  EXPECT_EQ(state.lastReceiver, &state.application);
  EXPECT_EQ(state.director.animationInterval, 1.0 / 60.0);  // the engine's director is not told

  engineSetDeltaTime(0.125f);
  EXPECT_EQ(state.director.deltaTime, 0.125f);
  EXPECT_EQ(engineGetTimeScale(), 0.75f);
  engineSetTouchDispatch(false);
  EXPECT_FALSE(state.director.touchDispatcher.dispatchEvents);
  engineSetTouchDispatch(true);
  EXPECT_TRUE(state.director.touchDispatcher.dispatchEvents);
}

}  // namespace
