#pragma once
// The decorated names under which libcocos2d.dll exports what the bot calls, with the engine's
// calling conventions (MSVC: Q = public member, U = virtual, S = static; AE = thiscall). All are
// exports of the engine's real Windows build; CCDirector::setAnimationInterval is not (it is
// pure virtual), so the frame interval goes to the application. The two engine functions the
// bot hooks are declared with the game's (host/game_functions.h).

constexpr const char* engineModuleName = "libcocos2d.dll";

// static CCDirector* __cdecl CCDirector::sharedDirector()
constexpr const char* sharedDirectorExport = "?sharedDirector@CCDirector@cocos2d@@SAPAV12@XZ";
// double __thiscall CCDirector::getAnimationInterval()
constexpr const char* getAnimationIntervalExport = "?getAnimationInterval@CCDirector@cocos2d@@QAENXZ";
// void __thiscall CCDirector::setDeltaTime(float)
constexpr const char* setDeltaTimeExport = "?setDeltaTime@CCDirector@cocos2d@@QAEXM@Z";
// virtual CCScheduler* __thiscall CCDirector::getScheduler()
constexpr const char* getSchedulerExport = "?getScheduler@CCDirector@cocos2d@@UAEPAVCCScheduler@2@XZ";
// float __thiscall CCScheduler::getTimeScale()
constexpr const char* getTimeScaleExport = "?getTimeScale@CCScheduler@cocos2d@@QAEMXZ";
// virtual CCTouchDispatcher* __thiscall CCDirector::getTouchDispatcher()
constexpr const char* getTouchDispatcherExport = "?getTouchDispatcher@CCDirector@cocos2d@@UAEPAVCCTouchDispatcher@2@XZ";
// void __thiscall CCTouchDispatcher::setDispatchEvents(bool)
constexpr const char* setDispatchEventsExport = "?setDispatchEvents@CCTouchDispatcher@cocos2d@@QAEX_N@Z";
// static CCApplication* __cdecl CCApplication::sharedApplication()
constexpr const char* sharedApplicationExport = "?sharedApplication@CCApplication@cocos2d@@SAPAV12@XZ";
// virtual void __thiscall CCApplication::setAnimationInterval(double): the main loop's interval
constexpr const char* setApplicationIntervalExport = "?setAnimationInterval@CCApplication@cocos2d@@UAEXN@Z";
