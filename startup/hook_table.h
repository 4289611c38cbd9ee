#pragma once
// The hook table: each game function that the bot hooks (host/game_functions.h) joined to the
// bot's handler. A row is made by hookRow, which takes the handler as the function's own type,
// so a handler of any other type does not compile; the row's place, type and trampoline all come
// from the function's one declaration, and the tables' sizes from their rows.
#include <span>
#include <type_traits>

#include "host/game_functions.h"

struct HookRow {
  const GamePlace* place;  // where the game's function is
  void* handler;           // the bot's replacement, of exactly the function's type
  void** real;             // the function's trampoline place (GameFunction::real)
};

// Function pointers convert to void* only through a cast; here, after the compiler has checked
// the handler against the function's type Fn.
template <typename Fn>
HookRow hookRow(GameFunction<Fn>& function, std::type_identity_t<Fn> handler) {
  return {&function.place, reinterpret_cast<void*>(handler), reinterpret_cast<void**>(&function.real)};
}

// Created first, in this order.
std::span<const HookRow> gameHooks();
// Created once the overlay is attached.
std::span<const HookRow> afterOverlayHooks();

// Creates the (disabled) hooks of the rows in order and checks each status. A hook that cannot be
// made (no game module, no engine or export, code the engine cannot hook) leaves its function
// unhooked and its trampoline place empty, which the bot's calls of the game test before
// calling, and gets one console line that names the function and says why. Returns how many
// could not be made.
int createHooks(std::span<const HookRow> rows);
