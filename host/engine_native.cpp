/*
 * Models the engine calls in plain memory: functions read or write nativeEngine, and clearing
 * hasDirector or hasApplication makes the calls that need it fail or do nothing. The bot's setter
 * changes the application's interval alone, whereas gameSetsInterval writes both intervals.
 */
#include "host/engine_native.h"
#include "host/engine.h"

NativeEngine nativeEngine;

bool engineGetAnimationInterval(double& seconds) {
  if (!nativeEngine.hasDirector) return false;
  seconds = nativeEngine.directorInterval;
  return true;
}

bool engineSetFrameInterval(double seconds) {
  if (!nativeEngine.hasApplication) return false;
  nativeEngine.applicationInterval = seconds;
  ++nativeEngine.setFrameIntervalCalls;
  return true;
}

void engineSetDeltaTime(float seconds) {
  if (!nativeEngine.hasDirector) return;
  nativeEngine.deltaTime = seconds;
  ++nativeEngine.setDeltaTimeCalls;
}

float engineGetTimeScale() { return nativeEngine.hasDirector ? nativeEngine.timeScale : 0.0f; }

void engineSetTouchDispatch(bool on) {
  if (nativeEngine.hasDirector) nativeEngine.touchDispatch = on;
}

void gameSetsInterval(double seconds) {
  nativeEngine.directorInterval = seconds;
  nativeEngine.applicationInterval = seconds;
}
