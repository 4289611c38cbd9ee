#include "startup/hook_table.h"

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "hooking/hook_engine.h"
#include "host/game_functions.h"
#include "overlay/hot_keys.h"
#include "platform/os_code.h"
#include "tweaks/code_patches.h"

const HookPoint gameHookPoints[gameHookPointCount] = {
    hookRow<KeyboardDispatchFn>("CCKeyboardDispatcher::dispatchKeyboardMSG", keyboardDispatchExport,
                                keyboardDispatchHook, &realDispatchKeyboard),
    hookRow<OpenLevelFn>("openLevel", openLevelOffset, onOpenLevel, &realOpenLevel),
    hookRow<ButtonFn>("pressButton", pressButtonOffset, onPressButton, &realPressButton),
    hookRow<ButtonFn>("liftButton", liftButtonOffset, onLiftButton, &realLiftButton),
    hookRow<ObjectFn>("stopLevel", stopLevelOffset, onStopLevel, &realStopLevel),
    hookRow<StepFrameFn>("stepFrame", stepFrameOffset, onStepFrame, &realStepFrame),
    hookRow<LayerFn>("finishLevel", finishLevelOffset, onFinishLevel, &realFinishLevel),
    hookRow<PracticeModeFn>("setPracticeMode", setPracticeModeOffset, onSetPracticeMode, &realSetPracticeMode),
    hookRow<LayerFn>("placeCheckpoint", placeCheckpointOffset, onPlaceCheckpoint, &realPlaceCheckpoint),
    hookRow<LayerFn>("dropCheckpoint", dropCheckpointOffset, onDropCheckpoint, &realDropCheckpoint),
    hookRow<LayerFn>("leaveLevel", leaveLevelOffset, onLeaveLevel, &realLeaveLevel),
    hookRow<InterruptFn>("interruptButtons", interruptButtonsOffset, onInterruptButtons, &realInterruptButtons),
    hookRow<LayerFn>("restartAttempt", restartAttemptOffset, onRestartAttempt, &realRestartAttempt),
    hookRow<SchedulerUpdateFn>("CCScheduler::update", schedulerUpdateExport, onSchedulerUpdate, &realSchedulerUpdate),
};

const HookPoint afterOverlayHookPoints[afterOverlayHookPointCount] = {
    hookRow<DeathEffectFn>("deathEffect", deathEffectOffset, deathEffectHook, &tweaks.realDeathEffect),
};

void createHooks(const HookPoint* points, int count) {
  const uintptr_t base = osMainModuleBase();
  void* engine = osFindModule(engineModuleName);
  for (int i = 0; i < count; ++i) {
    const HookPoint& point = points[i];
    void* target = nullptr;
    if (point.exportName) {
      target = engine ? osFindSymbol(engine, point.exportName) : nullptr;
    } else if (base) {
      target = reinterpret_cast<void*>(base + point.offset);
    }
    if (target) hookCreate(target, point.handler, point.real);
  }
}
