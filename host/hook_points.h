#pragma once
// The hook points of the one game build the bot knows, as data: start-up walks this table in
// order to create the hooks, the tests check it, and the stand-in game places its code by it.
#include <cstdint>

struct HookPoint {
  const char* name;        // the game's function
  uint32_t offset;         // from the game module's base; 0 for an engine export
  const char* exportName;  // decorated export of libcocos2d.dll, or nullptr for a game offset
  void* handler;           // the bot's replacement, of exactly the game function's type
  void** real;             // where the trampoline to the game's function is stored
};

constexpr int gameHookPointCount = 14;
extern const HookPoint gameHookPoints[gameHookPointCount];

// The game function that plays the death effect; hooked separately, after the overlay.
constexpr uint32_t deathEffectOffset = 0x1EFBE0;

constexpr const char* keyboardDispatchExport =
    "?dispatchKeyboardMSG@CCKeyboardDispatcher@cocos2d@@QAE_NW4enumKeyCodes@2@_N@Z";
constexpr const char* schedulerUpdateExport = "?update@CCScheduler@cocos2d@@UAEXM@Z";
