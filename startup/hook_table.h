#pragma once
// The hook table: each of the game's hook points joined to the bot's handler and to the place
// where the trampoline to the game's own function is kept. A row is made by hookRow, which takes
// the handler and that place as the hooked function's own type, so a handler of any other type
// does not compile.
#include <cstdint>
#include <type_traits>

#include "host/hook_points.h"

struct HookPoint {
  const char* name;        // the game's function
  uint32_t offset;         // from the game module's base; 0 for an engine export
  const char* exportName;  // decorated export of libcocos2d.dll, or nullptr for a game offset
  void* handler;           // the bot's replacement, of exactly the game function's type
  void** real;             // where the trampoline to the game's function is stored
};

// Fn is the hooked function's pointer type (host/game_functions.h). Function pointers convert to
// void* only through a cast; here, after the compiler has checked both against Fn.
template <typename Fn>
HookPoint hookRow(const char* name, uint32_t offset, std::type_identity_t<Fn> handler, Fn* real) {
  return {name, offset, nullptr, reinterpret_cast<void*>(handler), reinterpret_cast<void**>(real)};
}
template <typename Fn>
HookPoint hookRow(const char* name, const char* exportName, std::type_identity_t<Fn> handler, Fn* real) {
  return {name, 0, exportName, reinterpret_cast<void*>(handler), reinterpret_cast<void**>(real)};
}

// Created first, in this order.
constexpr int gameHookPointCount = 14;
extern const HookPoint gameHookPoints[gameHookPointCount];
// Created once the overlay is attached.
constexpr int afterOverlayHookPointCount = 1;
extern const HookPoint afterOverlayHookPoints[afterOverlayHookPointCount];

// Creates the (disabled) hooks of `count` rows in order. A hook that cannot be made (no game
// module, no engine export, code the engine cannot hook) leaves its point unhooked and its
// trampoline place empty, which the bot's calls of the game test before calling.
void createHooks(const HookPoint* points, int count);
