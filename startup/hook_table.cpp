/*
 * Pairs the game's functions with the bot's handlers in two tables and creates the hooks from
 * them. For each row createHooks asks findFunction for the address, then gives it to hookCreate
 * with the handler and the trampoline place. The second table is separate because its hook is
 * created only after the overlay is attached.
 */
#include "startup/hook_table.h"

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "hooking/hook_engine.h"
#include "host/console_line.h"
#include "host/engine_exports.h"
#include "overlay/hot_keys.h"
#include "platform/os_code.h"
#include "tweaks/code_patches.h"

namespace {

const HookRow gameRows[] = {
    hookRow(gameDispatchKeyboard, keyboardDispatchHook),
    hookRow(gameOpenLevel, onOpenLevel),
    hookRow(gamePressButton, onPressButton),
    hookRow(gameLiftButton, onLiftButton),
    hookRow(gameStopLevel, onStopLevel),
    hookRow(gameStepFrame, onStepFrame),
    hookRow(gameFinishLevel, onFinishLevel),
    hookRow(gameSetPracticeMode, onSetPracticeMode),
    hookRow(gamePlaceCheckpoint, onPlaceCheckpoint),
    hookRow(gameDropCheckpoint, onDropCheckpoint),
    hookRow(gameLeaveLevel, onLeaveLevel),
    hookRow(gameInterruptButtons, onInterruptButtons),
    hookRow(gameRestartAttempt, onRestartAttempt),
    hookRow(gameSchedulerUpdate, onSchedulerUpdate),
};

const HookRow afterOverlayRows[] = {
    hookRow(gameDeathEffect, deathEffectHook),
};

// The function's address in the running game, or nullptr with why there is none.
void* findFunction(const GamePlace& place, const char*& why) {
  // An export name takes precedence: the offset of such a place is not used.
  if (place.exportName) {
    void* engine = osFindModule(engineModuleName);
    void* target = engine ? osFindSymbol(engine, place.exportName) : nullptr;
    // `why` is filled in even when the lookup succeeds, so it means something only beside a null
    // result.
    why = engine ? "libcocos2d.dll does not export it" : "libcocos2d.dll is not loaded";
    return target;
  }
  const uintptr_t base = osMainModuleBase();
  why = "there is no game module";
  return base ? reinterpret_cast<void*>(base + place.offset) : nullptr;
}

}  // namespace

// The span refers to a static array, so it stays valid after the call.
std::span<const HookRow> gameHooks() { return gameRows; }

std::span<const HookRow> afterOverlayHooks() { return afterOverlayRows; }

int createHooks(std::span<const HookRow> rows) {
  int unhooked = 0;
  for (const HookRow& row : rows) {
    const char* why = nullptr;
    void* target = findFunction(*row.place, why);
    if (target) {
      const HookStatus status = hookCreate(target, row.handler, row.real);
      if (status == HookStatus::Ok) continue;
      why = hookStatusText(status);
    }
    // A failed row does not stop the others. `why` comes from findFunction when there was no
    // address, otherwise from the hook status.
    consoleLine("Dava: %s could not be hooked: %s", row.place->name, why);
    ++unhooked;
  }
  return unhooked;
}
