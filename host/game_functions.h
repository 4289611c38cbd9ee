#pragma once
// The game's and its engine's functions that the bot hooks, each stated once, for the one game
// build the bot knows: its name, where it is (an offset from the game module's base, or a
// decorated export of libcocos2d.dll), its exact type, and the place of its trampoline. The
// hook table (startup/hook_table.cpp) joins each to the bot's handler; adding a hook takes a
// declaration here, its handler and one row there.
//
// Game functions are member functions (thiscall); each returns an int-sized value that handlers
// pass through. A GameFunction's `real` holds the trampoline that reaches the game's own
// function once the hook is created, and stays null while the function is not hooked (another
// build of the game). Calling a GameFunction is how the bot calls the game: with an empty
// trampoline the call is skipped and 0 (false) returned, never made through a null pointer.
#include <cstdint>

#include "host/host_objects.h"
#include "platform/calling.h"

struct GamePlace {
  const char* name;        // the game's name for the function, for console lines
  uint32_t offset;         // from the game module's base; 0 for an engine export
  const char* exportName;  // decorated export of libcocos2d.dll, or nullptr for a game offset
};
constexpr GamePlace gameOffset(const char* name, uint32_t offset) { return {name, offset, nullptr}; }
constexpr GamePlace engineExport(const char* name, const char* exportName) { return {name, 0, exportName}; }

template <typename Fn>
struct GameFunction {
  GamePlace place;    // where the function is
  Fn real = nullptr;  // the trampoline to the game's own function once hooked; none at load

  template <typename... Args>
  auto operator()(Args... args) const -> decltype(real(args...)) {
    if (!real) return decltype(real(args...))();
    return real(args...);
  }
};

using OpenLevelFn = int(DAVA_THISCALL*)(LevelLayer* layer, LevelInfo* level);
using ButtonFn = int(DAVA_THISCALL*)(LevelLayer* layer, int button, bool playerFlag);
using ObjectFn = int(DAVA_THISCALL*)(void* object);
using LayerFn = int(DAVA_THISCALL*)(LevelLayer* layer);
using StepFrameFn = void(DAVA_THISCALL*)(LevelLayer* layer, float step);
using PracticeModeFn = int(DAVA_THISCALL*)(void* object, bool on);
using InterruptFn = int(DAVA_THISCALL*)(void* object, int value);
using KeyboardDispatchFn = bool(DAVA_THISCALL*)(void* dispatcher, int key, bool down);
using SchedulerUpdateFn = void(DAVA_THISCALL*)(void* scheduler, float step);
using DeathEffectFn = int(DAVA_THISCALL*)(void* object);

// The level's own functions.
inline constinit GameFunction<OpenLevelFn> gameOpenLevel{gameOffset("openLevel", 0x1FB780)};
inline constinit GameFunction<ButtonFn> gamePressButton{gameOffset("pressButton", 0x111500)};
inline constinit GameFunction<ButtonFn> gameLiftButton{gameOffset("liftButton", 0x111660)};
inline constinit GameFunction<ObjectFn> gameStopLevel{gameOffset("stopLevel", 0x1907B0)};
inline constinit GameFunction<StepFrameFn> gameStepFrame{gameOffset("stepFrame", 0x2029C0)};
inline constinit GameFunction<LayerFn> gameFinishLevel{gameOffset("finishLevel", 0x1FD3D0)};
inline constinit GameFunction<PracticeModeFn> gameSetPracticeMode{gameOffset("setPracticeMode", 0x20D0D0)};
inline constinit GameFunction<LayerFn> gamePlaceCheckpoint{gameOffset("placeCheckpoint", 0x20B050)};
inline constinit GameFunction<LayerFn> gameDropCheckpoint{gameOffset("dropCheckpoint", 0x20B830)};
inline constinit GameFunction<LayerFn> gameLeaveLevel{gameOffset("leaveLevel", 0x20D810)};
inline constinit GameFunction<InterruptFn> gameInterruptButtons{gameOffset("interruptButtons", 0x20D3C0)};
inline constinit GameFunction<LayerFn> gameRestartAttempt{gameOffset("restartAttempt", 0x20BF00)};
// The function that plays the death effect; hooked after the overlay.
inline constinit GameFunction<DeathEffectFn> gameDeathEffect{gameOffset("deathEffect", 0x1EFBE0)};

// The engine's, with MSVC's decoration (Q public member, U virtual; AE thiscall):
// bool __thiscall CCKeyboardDispatcher::dispatchKeyboardMSG(enumKeyCodes, bool)
inline constinit GameFunction<KeyboardDispatchFn> gameDispatchKeyboard{
    engineExport("CCKeyboardDispatcher::dispatchKeyboardMSG",
                 "?dispatchKeyboardMSG@CCKeyboardDispatcher@cocos2d@@QAE_NW4enumKeyCodes@2@_N@Z")};
// virtual void __thiscall CCScheduler::update(float)
inline constinit GameFunction<SchedulerUpdateFn> gameSchedulerUpdate{
    engineExport("CCScheduler::update", "?update@CCScheduler@cocos2d@@UAEXM@Z")};
