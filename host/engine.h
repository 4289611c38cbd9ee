#pragma once
// The engine calls the bot makes.
// Windows: resolved from libcocos2d.dll by the exports in engine_exports.h (engine_cocos.cpp);
// an entry that the engine lacks is named on the console once, and its calls report failure.
// Native: a plain model that the tests read and set (engine_native.cpp, engine_native.h).
//
// The engine keeps two intervals. The director's (CCDirector::getAnimationInterval) is what the
// game last set through the director's virtual setAnimationInterval, which also hands it to the
// application; the application's (CCApplication::setAnimationInterval) is the one the game's
// main loop waits between frames. The bot sets the application's; the engine offers no way to
// read it back, and setting it leaves the director's as it was (core/frame_interval.h keeps the
// two consistent for the bot).

// The director's stored interval in seconds per frame; false (seconds untouched) when the
// engine or the entry is missing.
bool engineGetAnimationInterval(double& seconds);
// The interval that the game's main loop runs at; false when the engine or an entry is missing.
bool engineSetFrameInterval(double seconds);
void engineSetDeltaTime(float seconds);
float engineGetTimeScale();            // of the director's scheduler; 0 when missing
void engineSetTouchDispatch(bool on);  // the director's touch dispatcher
