#include "host/hook_points.h"

#include "core/handlers.h"
#include "host/game_functions.h"
#include "core/fixed_step.h"
#include "overlay/hot_keys.h"

// Function pointers of member-function type convert to void* only through a cast.
#define HOOK(name, offset, exportName, handler, real) \
  {name, offset, exportName, reinterpret_cast<void*>(handler), reinterpret_cast<void**>(&real)}

// In the order start-up creates them.
const HookPoint gameHookPoints[gameHookPointCount] = {
    HOOK("CCKeyboardDispatcher::dispatchKeyboardMSG", 0, keyboardDispatchExport, keyboardDispatchHook, realDispatchKeyboard),
    HOOK("openLevel", 0x1FB780, nullptr, onOpenLevel, realOpenLevel),
    HOOK("pressButton", 0x111500, nullptr, onPressButton, realPressButton),
    HOOK("liftButton", 0x111660, nullptr, onLiftButton, realLiftButton),
    HOOK("stopLevel", 0x1907B0, nullptr, onStopLevel, realStopLevel),
    HOOK("stepFrame", 0x2029C0, nullptr, onStepFrame, realStepFrame),
    HOOK("finishLevel", 0x1FD3D0, nullptr, onFinishLevel, realFinishLevel),
    HOOK("setPracticeMode", 0x20D0D0, nullptr, onSetPracticeMode, realSetPracticeMode),
    HOOK("placeCheckpoint", 0x20B050, nullptr, onPlaceCheckpoint, realPlaceCheckpoint),
    HOOK("dropCheckpoint", 0x20B830, nullptr, onDropCheckpoint, realDropCheckpoint),
    HOOK("leaveLevel", 0x20D810, nullptr, onLeaveLevel, realLeaveLevel),
    HOOK("interruptButtons", 0x20D3C0, nullptr, onInterruptButtons, realInterruptButtons),
    HOOK("restartAttempt", 0x20BF00, nullptr, onRestartAttempt, realRestartAttempt),
    HOOK("CCScheduler::update", 0, schedulerUpdateExport, onSchedulerUpdate, realSchedulerUpdate),
};

#undef HOOK
