#include "startup/startup.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "core/render_pace.h"
#include "hooking/graphics_hook.h"
#include "hooking/hook_engine.h"
#include "host/engine.h"
#include "host/game_build.h"
#include "overlay/overlay_host.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_wndproc.h"
#include "platform/console_line.h"
#include "platform/os_console.h"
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
  // consoleLine's stream hands UTF-16 to a standard output that is a console it can ask about:
  // that is a handle of the console's own, since asking needs read access, which the C library's
  // write-only handle behind stdout lacks.
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, console);
  osShowUtf8OnConsole();
  consoleLine("Dava %s, for Geometry Dash %s", DAVA_VERSION, gameBuildName);
}

void installGameHooks() { createHooks(gameHooks()); }

void attachOverlay() {
  for (;;) {
    installClockHooks();
    if (graphicsHookSetUp() == HookStatus::Ok) break;
    if (startup.stopRequested) return;
    Sleep(retryMs);
  }
  // Without opengl32.dll nothing was set up and the bind does nothing.
  const HookStatus bound = graphicsHookBindTyped<SwapBuffersFn>(&overlay.realSwapBuffers, overlaySwapBuffers);
  startup.overlayBound = bound == HookStatus::Ok;
  if (!startup.overlayBound)
    consoleLine("Dava: wglSwapBuffers could not be hooked: %s; the overlay is not shown", hookStatusText(bound));
  Sleep(retryMs);
}

unsigned long DAVA_STDCALL startupThread(void*) {
  openConsole();
  // On a build of the game the bot was not made for, its offsets lead into other code: nothing
  // is hooked or patched, and the game runs on as it is.
  if (const std::string problem = checkGameBuild(); !problem.empty()) {
    consoleLine(
        "Dava: this build of the game is not supported (Dava is made for Geometry Dash %s), nothing is "
        "hooked or patched (%s)",
        gameBuildName, problem.c_str());
    return 1;
  }
  hookInitialise();
  installGameHooks();
  attachOverlay();
  if (startup.stopRequested) return 1;
  createHooks(afterOverlayHooks());
  installAudioHook();
  installMusicHooks();
  if (const HookStatus status = hookEnableAll(); status != HookStatus::Ok)
    consoleLine("Dava: none of the hooks could be switched on (%s): the bot does not record or play",
                hookStatusText(status));
  startup.hooksEnabled = true;
  return 1;
}

bool detachFromGame() {
  // While a jump into the library may still be written, the library must stay loaded.
  if (const HookStatus status = hookDisableAll(); status != HookStatus::Ok && status != HookStatus::NotInitialised) {
    consoleLine("Dava: the bot stays in the game: its hooks could not be taken out (%s)", hookStatusText(status));
    return false;
  }
  // No frame reaches a render from now on: its writer must not wait for one.
  renderAbandon("the bot was taken out of the game");
  followRenderAudio();  // the game's volumes back before the bot goes
  endRenderPace();
  removeClockHooks();
  restoreStepClamp();
  revertCodePatches();
  graphicsHookShutdown();
  engineSetTouchDispatch(true);  // the input gating may have left the game's clicks off
  if (!overlay.gameWindow) return true;
  auto window = static_cast<HWND>(overlay.gameWindow);
  // Read and put back through the wide functions, as the procedure was set: the ANSI one would
  // give a handle in place of overlayWndProc, and the game's procedure (or the handle standing
  // for it) makes the window ANSI again if it was.
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  if (current == overlayWndProc) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(overlay.gameWndProc));
    overlay.gameWindow = nullptr;
    return true;
  }
  // A window that is gone needs nothing; one subclassed again after us still leads here.
  return !IsWindow(window);
}
