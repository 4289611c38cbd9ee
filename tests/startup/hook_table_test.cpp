// The hook table: the one game build's hook points, in start-up order, each joined to its
// handler and to the trampoline place its handler calls through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "host/game_functions.h"
#include "overlay/hot_keys.h"
#include "startup/hook_table.h"
#include "tweaks/code_patches.h"

namespace {

template <typename Fn>
void* address(Fn function) {
  return reinterpret_cast<void*>(function);
}

// A row takes the handler and the trampoline place only as the hooked function's own type:
// another signature, or the right one with another calling convention, does not compile.
template <typename Fn, typename Handler>
concept RowTakes = requires(Handler handler, Fn* real) {
  hookRow<Fn>("", 0u, handler, real);
};
int cdeclOpenLevel(LevelLayer*, LevelInfo*) { return 0; }
static_assert(RowTakes<OpenLevelFn, decltype(&onOpenLevel)>);
static_assert(!RowTakes<OpenLevelFn, decltype(&onStepFrame)>, "a handler of another signature");
static_assert(!RowTakes<ButtonFn, decltype(&onStopLevel)>, "a handler of another signature");
static_assert(!RowTakes<OpenLevelFn, decltype(&cdeclOpenLevel)>, "a handler of another calling convention");
static_assert(!RowTakes<ObjectFn, ObjectFn*>, "a trampoline place where the handler goes");

TEST(HookPoints, TableListsTheGameBuildsHookPointsInOrder) {
  struct Row {
    const char* name;
    uint32_t offset;
    void* handler;
    void** real;
  };
  const Row rows[gameHookPointCount] = {
      {"CCKeyboardDispatcher::dispatchKeyboardMSG", 0, address(keyboardDispatchHook),
       reinterpret_cast<void**>(&realDispatchKeyboard)},
      {"openLevel", 0x1FB780, address(onOpenLevel), reinterpret_cast<void**>(&realOpenLevel)},
      {"pressButton", 0x111500, address(onPressButton), reinterpret_cast<void**>(&realPressButton)},
      {"liftButton", 0x111660, address(onLiftButton), reinterpret_cast<void**>(&realLiftButton)},
      {"stopLevel", 0x1907B0, address(onStopLevel), reinterpret_cast<void**>(&realStopLevel)},
      {"stepFrame", 0x2029C0, address(onStepFrame), reinterpret_cast<void**>(&realStepFrame)},
      {"finishLevel", 0x1FD3D0, address(onFinishLevel), reinterpret_cast<void**>(&realFinishLevel)},
      {"setPracticeMode", 0x20D0D0, address(onSetPracticeMode), reinterpret_cast<void**>(&realSetPracticeMode)},
      {"placeCheckpoint", 0x20B050, address(onPlaceCheckpoint), reinterpret_cast<void**>(&realPlaceCheckpoint)},
      {"dropCheckpoint", 0x20B830, address(onDropCheckpoint), reinterpret_cast<void**>(&realDropCheckpoint)},
      {"leaveLevel", 0x20D810, address(onLeaveLevel), reinterpret_cast<void**>(&realLeaveLevel)},
      {"interruptButtons", 0x20D3C0, address(onInterruptButtons), reinterpret_cast<void**>(&realInterruptButtons)},
      {"restartAttempt", 0x20BF00, address(onRestartAttempt), reinterpret_cast<void**>(&realRestartAttempt)},
      {"CCScheduler::update", 0, address(onSchedulerUpdate), reinterpret_cast<void**>(&realSchedulerUpdate)},
  };
  for (int i = 0; i < gameHookPointCount; ++i) {
    SCOPED_TRACE(rows[i].name);
    const HookPoint& point = gameHookPoints[i];
    EXPECT_STREQ(point.name, rows[i].name);
    EXPECT_EQ(point.offset, rows[i].offset) << point.name;
    EXPECT_EQ(point.handler, rows[i].handler) << point.name;
    EXPECT_EQ(point.real, rows[i].real) << point.name;
    EXPECT_EQ(point.exportName != nullptr, point.offset == 0) << point.name << ": an export or an offset";
  }
  EXPECT_STREQ(gameHookPoints[0].exportName, keyboardDispatchExport);
  EXPECT_STREQ(gameHookPoints[gameHookPointCount - 1].exportName, schedulerUpdateExport);
}

TEST(HookPoints, DeathEffectIsHookedAfterTheOverlayLikeTheOthers) {
  const HookPoint& point = afterOverlayHookPoints[0];
  EXPECT_STREQ(point.name, "deathEffect");
  EXPECT_EQ(point.offset, 0x1EFBE0u);
  EXPECT_EQ(point.exportName, nullptr);
  EXPECT_EQ(point.handler, address(deathEffectHook));
  EXPECT_EQ(point.real, reinterpret_cast<void**>(&tweaks.realDeathEffect));
}

}  // namespace
