#pragma once
// Whether the running game is the build the bot was made for, asked before anything is placed
// in it. Every hooked offset must start a function as a compiler leaves it: the byte before it
// is padding (int3 or nop) or the end of the previous function (ret, ret imm16, jmp), its first byte
// is not padding, and its first instructions decode and can be moved into a trampoline. Every
// patch site must hold the game's own bytes. Another build has other code at these offsets,
// where a hook or a patch would land inside some other function.
#include <cstddef>
#include <cstdint>
#include <string>

// What keeps a function from starting at `code`, which runs at its own address; nullptr when
// one starts there. `before` bytes before code and `after` bytes from code on may be read.
const char* functionStartProblem(const uint8_t* code, size_t before, size_t after);

// The first check that fails, as "NAME at offset 0xOFFSET: WHY", or empty when every offset of
// the hook table (engine exports have none and are left to the hook engine) and every patch
// site is as the bot expects. Reads only bytes that are mapped executable.
std::string checkGameBuild();
