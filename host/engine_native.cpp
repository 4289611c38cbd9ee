#include "host/engine.h"
#include "host/engine_native.h"

NativeEngine nativeEngine;

double engineGetAnimationInterval() { return nativeEngine.animationInterval; }

void engineSetAnimationInterval(double seconds) {
  nativeEngine.animationInterval = seconds;
  ++nativeEngine.setAnimationIntervalCalls;
}

void engineSetDeltaTime(float seconds) {
  nativeEngine.deltaTime = seconds;
  ++nativeEngine.setDeltaTimeCalls;
}

float engineGetTimeScale() { return nativeEngine.timeScale; }

void engineSetTouchDispatch(bool on) { nativeEngine.touchDispatch = on; }
