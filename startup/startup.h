#pragma once
// Start-up and unloading of the library inside the game. DllMain (dll_main.cpp) starts
// startupThread at attach; it opens the console, checks that the game is the build the bot
// knows (else it says so on the console and places nothing), creates the hooks of gameHooks()
// in table order, brings up the clock and graphics hooks, creates the hooks that follow the
// overlay and the audio hook, and finally enables all hooks at once, as one batch.
#include <atomic>

#include "platform/calling.h"

struct StartupState {
  std::atomic<bool> stopRequested{false};  // an unload asked start-up to give up; false at load
  std::atomic<bool> hooksEnabled{false};   // start-up has enabled all hooks; false at load
  bool overlayBound = false;               // the swap-buffers hook was bound; false at load
};

extern StartupState startup;

// The thread routine (LPTHREAD_START_ROUTINE): the start-up above, once; returns 1.
unsigned long DAVA_STDCALL startupThread(void* parameter);

// Opens the console "Dava Console" and points standard output at it; when that cannot be done,
// standard output is pointed at the null device, so the key echo stays harmless.
void openConsole();
// Creates the disabled hooks of gameHooks(), in table order.
void installGameHooks();
// The clock hooks and the graphics hook's set-up, retried every 250 ms until the set-up has
// succeeded (or an unload asks to stop); then binds the swap-buffers replacement, which is
// enabled at once. A bind that fails is named on the console.
void attachOverlay();

// Undoes everything that leads into the library: the hooks, the clock replacements, the game
// window's procedure, the graphics hook's set-up; the game's code gets its own bytes back where
// the bot patched it (the step clamp, Fast Respawn's operand, Practice Music's jumps); the
// engine's touch dispatch is switched back on, since the overlay's input gating may have left it
// off. Safe to call more than once. False when the window procedure could not be put back
// (another library subclassed the window after us), in which case the library must stay loaded.
bool detachFromGame();
