// The engine seam on Windows: before libcocos2d.dll is loaded every call does nothing and reads
// give 0; once it is, each call reaches the export of its decorated name with the engine's
// calling convention (a wrong convention would lose the receiver or the argument).
#include <gtest/gtest.h>
#include <windows.h>

#include "host/engine.h"

namespace {

struct FakeDirector {  // as in fake_cocos.cpp
  double animationInterval;
  float deltaTime;
  float timeScale;
  bool dispatchEvents;
  void* lastReceiver;
};

TEST(EngineCocos, WithoutTheEngineCallsDoNothingAndReadsGiveZero) {
  ASSERT_EQ(GetModuleHandleA("libcocos2d.dll"), nullptr);
  EXPECT_EQ(engineGetAnimationInterval(), 0.0);
  EXPECT_EQ(engineGetTimeScale(), 0.0f);
  engineSetAnimationInterval(0.5);
  engineSetDeltaTime(0.5f);
  engineSetTouchDispatch(false);
}

TEST(EngineCocos, CallsReachTheEnginesExports) {
  HMODULE engine = LoadLibraryA("libcocos2d.dll");
  ASSERT_NE(engine, nullptr);
  auto state = reinterpret_cast<void* (*)()>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeDirectorState")));
  ASSERT_NE(state, nullptr);
  auto* director = static_cast<FakeDirector*>(state());

  EXPECT_EQ(engineGetAnimationInterval(), 1.0 / 60.0);
  engineSetAnimationInterval(1.0 / 240.0);
  EXPECT_EQ(director->animationInterval, 1.0 / 240.0);
  EXPECT_EQ(director->lastReceiver, director);
  engineSetDeltaTime(0.125f);
  EXPECT_EQ(director->deltaTime, 0.125f);
  EXPECT_EQ(engineGetTimeScale(), 0.75f);
  engineSetTouchDispatch(false);
  EXPECT_FALSE(director->dispatchEvents);
  engineSetTouchDispatch(true);
  EXPECT_TRUE(director->dispatchEvents);
}

}  // namespace
