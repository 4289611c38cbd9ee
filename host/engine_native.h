#pragma once
// The native build's engine: plain values the tests set and check.

struct NativeEngine {
  double animationInterval = 1.0 / 60.0;  // seconds per drawn frame
  float deltaTime = 0.0f;                 // last value handed to setDeltaTime
  float timeScale = 1.0f;                 // the scheduler's time scale
  bool touchDispatch = true;              // the touch dispatcher's dispatch flag
  int setAnimationIntervalCalls = 0;      // how often setAnimationInterval was called
  int setDeltaTimeCalls = 0;              // how often setDeltaTime was called
};

extern NativeEngine nativeEngine;
