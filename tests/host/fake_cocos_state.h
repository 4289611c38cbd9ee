#pragma once
// What the fake libcocos2d.dll (fake_cocos.cpp) keeps, as the tests read it through the fake's
// fakeEngineState export.

struct FakeScheduler {
  float timeScale = 0.75f;
};

struct FakeTouchDispatcher {
  bool dispatchEvents = true;
};

struct FakeDirector {
  double animationInterval = 1.0 / 60.0;  // the director's stored interval, as the game set it
  float deltaTime = 0.0f;
  FakeScheduler scheduler;
  FakeTouchDispatcher touchDispatcher;
};

struct FakeApplication {
  double animationInterval = 1.0 / 60.0;  // what the main loop would wait, exactly as given
  int intervalSets = 0;                   // calls of setAnimationInterval
};

struct FakeEngineState {
  FakeDirector director;
  FakeApplication application;
  void* lastReceiver = nullptr;  // the receiver of the last member call
};
