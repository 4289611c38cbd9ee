#pragma once
// The native build's engine: plain values the tests set and check, with the engine's two
// intervals kept apart as in the real one (host/engine.h).

struct NativeEngine {
  double directorInterval = 1.0 / 60.0;     // the director's stored interval, as the game set it
  double applicationInterval = 1.0 / 60.0;  // the interval the main loop runs at
  float deltaTime = 0.0f;                   // last value handed to setDeltaTime
  float timeScale = 1.0f;                   // the scheduler's time scale
  bool touchDispatch = true;                // the touch dispatcher's dispatch flag
  bool hasDirector = true;                  // false: the director's entries are missing
  bool hasApplication = true;               // false: the application's entries are missing
  int setFrameIntervalCalls = 0;            // how often the application's interval was set
  int setDeltaTimeCalls = 0;                // how often setDeltaTime was called
};

extern NativeEngine nativeEngine;

// The game setting its own interval through the director, which hands it to the application.
void gameSetsInterval(double seconds);
