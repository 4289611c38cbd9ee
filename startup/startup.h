#pragma once
// Start-up and unloading of the library inside the game. DllMain (dll_main.cpp) starts
// startupThread at attach; it opens the console, checks that the game is the build the bot
// knows (else it says so on the console and places nothing), creates every hook in a fixed
// order, brings up the clock and graphics hooks, and finally enables all hooks at once.
#include <atomic>

#include "platform/calling.h"

struct StartupState {
  std::atomic<bool> stopRequested{false};  // an unload asked start-up to give up; false at load
  std::atomic<bool> hooksEnabled{false};   // step 7 has run; false at load
  bool overlayBound = false;               // the swap-buffers hook was bound; false at load
};

extern StartupState startup;

// The thread routine (LPTHREAD_START_ROUTINE): the seven steps once; returns 1.
unsigned long DAVA_STDCALL startupThread(void* parameter);

// Opens the console "Dava Console" and points standard output at it; when that cannot be done,
// standard output is pointed at the null device, so the key echo stays harmless.
void openConsole();
// Creates the disabled hooks of the hook table, in table order.
void installGameHooks();
// The clock hooks and the graphics hook, retried every 250 ms until the graphics hook kit has
// initialised (or an unload asks to stop); binds the swap-buffers replacement.
void attachOverlay();

// Undoes everything that leads into the library: the hooks, the clock replacements, the game
// window's procedure, the graphics hook's table; the game's code gets its own bytes back where
// the bot patched it (the step clamp, Fast Respawn's operand, Practice Music's jumps); the engine's touch dispatch is switched back
// on, since the overlay's input gating may have left it off. Safe to call more than once. False when the
// window procedure could not be put back (another library subclassed the window after us), in
// which case the library must stay loaded.
bool detachFromGame();
