#include "startup/startup.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "hooking/graphics_hook.h"
#include "hooking/hook_engine.h"
#include "host/console_line.h"
#include "host/engine.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_wndproc.h"
#include "render/render_session.h"
#include "startup/build_check.h"
#include "startup/hook_table.h"
#include "time/audio_speed.h"
#include "time/clock_speed.h"
#include "time/music_hooks.h"
#include "tweaks/code_patches.h"
#include "version/dava_version.h"

StartupState startup;

namespace {

constexpr DWORD retryMs = 250;  // between attempts of the graphics hook, and the settling wait

}  // namespace

void openConsole() {
  AllocConsole();  // fails when the process has a console already: CONOUT$ is then that one
  SetConsoleTitleA("Dava Console");
  if (!std::freopen("CONOUT$", "w", stdout)) std::freopen("NUL", "w", stdout);
  std::printf("Dava %s\n", DAVA_VERSION);
  std::fflush(stdout);
}

void installGameHooks() { createHooks(gameHookPoints, gameHookPointCount); }

void attachOverlay() {
  for (;;) {
    installClockHooks();
    if (graphicsHookInit(renderTypeAuto) == graphicsHookOk) break;
    if (startup.stopRequested) return;
    Sleep(retryMs);
  }
  // Without a graphics library the kit has set nothing up and the bind does nothing.
  startup.overlayBound = graphicsHookBindTyped<SwapBuffersFn>(swapBuffersIndex, &overlay.realSwapBuffers,
                                                              overlaySwapBuffers) == graphicsHookOk;
  Sleep(retryMs);
}

unsigned long DAVA_STDCALL startupThread(void*) {
  openConsole();
  // On a build of the game the bot was not made for, its offsets lead into other code: nothing
  // is hooked or patched, and the game runs on as it is.
  if (const std::string problem = checkGameBuild(); !problem.empty()) {
    consoleLine("this build of the game is not supported, nothing is hooked or patched (%s)", problem.c_str());
    return 1;
  }
  hookInitialise();
  installGameHooks();
  attachOverlay();
  if (startup.stopRequested) return 1;
  createHooks(afterOverlayHookPoints, afterOverlayHookPointCount);
  installAudioHook();
  installMusicHooks();
  if (const HookStatus status = hookEnableAll(); status != HookStatus::Ok)
    consoleLine("the game's functions could not all be hooked (%s): the bot may not record or play",
                hookStatusText(status));
  startup.hooksEnabled = true;
  return 1;
}

bool detachFromGame() {
  // While a jump into the library may still be written, the library must stay loaded.
  if (const HookStatus status = hookDisableAll(); status != HookStatus::Ok && status != HookStatus::NotInitialised) {
    consoleLine("the bot stays in the game: its hooks could not be taken out (%s)", hookStatusText(status));
    return false;
  }
  // No frame reaches a render from now on: its writer must not wait for one.
  renderAbandon("the bot was taken out of the game");
  followRenderAudio();  // the game's volumes back before the bot goes
  removeClockHooks();
  restoreStepClamp();
  revertCodePatches();
  graphicsHookShutdown();
  engineSetTouchDispatch(true);  // the input gating may have left the game's clicks off
  if (!overlay.gameWindow) return true;
  auto window = static_cast<HWND>(overlay.gameWindow);
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
  if (current == overlayWndProc) {
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(overlay.gameWndProc));
    overlay.gameWindow = nullptr;
    return true;
  }
  // A window that is gone needs nothing; one subclassed again after us still leads here.
  return !IsWindow(window);
}
