#pragma once
// The engine calls the bot makes, on the engine's director (CCDirector::sharedDirector).
// Windows: resolved from libcocos2d.dll by the exports in engine_exports.h (engine_cocos.cpp).
// Native: a plain state that the tests read and set (engine_native.cpp, engine_native.h).
// When the engine or one of its exports is missing every call does nothing and reads give 0.

double engineGetAnimationInterval();          // seconds per drawn frame
void engineSetAnimationInterval(double seconds);
void engineSetDeltaTime(float seconds);
float engineGetTimeScale();                   // of the director's scheduler
void engineSetTouchDispatch(bool on);         // the director's touch dispatcher
