// The check that the running game is the build the bot knows, on an image of game code whose
// every hooked offset starts a compiled function behind int3 padding and whose patch sites hold
// the game's bytes; each case changes what another build would have.
#include "startup/build_check.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/game_functions.h"
#include "host/patch_table.h"
#include "platform/os_code.h"
#include "startup/hook_table.h"

namespace {

// Must exceed every offset laid out, plus the shift and the bytes put there, since put checks no
// bounds. leaveLevel, at 0x20D810, already lies close to the end.
constexpr size_t imageSize = 0x210000;

// push ebp; mov ebp, esp; sub esp, 8; mov esp, ebp; pop ebp; ret
const std::vector<uint8_t> prologue = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x8B, 0xE5, 0x5D, 0xC3};

// Every offset of the hook table (its engine exports have none).
std::vector<uint32_t> functionOffsets() {
  // Rows with an export name are left out because they are found by name in another module and
  // have no place in the image.
  std::vector<uint32_t> offsets;
  for (const std::span<const HookRow> table : {gameHooks(), afterOverlayHooks()})
    for (const HookRow& row : table)
      if (!row.place->exportName) offsets.push_back(row.place->offset);
  return offsets;
}
// These come from the game's function table, but the messages expected below spell the offsets
// out, so a changed offset must be changed there too.
const uint32_t pressButtonOffset = gamePressButton.place.offset;
const uint32_t liftButtonOffset = gameLiftButton.place.offset;
const uint32_t stopLevelOffset = gameStopLevel.place.offset;
const uint32_t leaveLevelOffset = gameLeaveLevel.place.offset;
const uint32_t deathEffectOffset = gameDeathEffect.place.offset;

class BuildCheck : public ::testing::Test {
 public:
  void SetUp() override {
    // The pages must be executable as well as writable, because the check refuses a function whose
    // page is not game code. On failure mmap returns MAP_FAILED, not null.
    image = static_cast<uint8_t*>(
        mmap(nullptr, imageSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(image, MAP_FAILED);
    layOut(0);
    osSetMainModuleBase(reinterpret_cast<uintptr_t>(image));
  }
  void TearDown() override {
    // The base is cleared before the memory goes, so it is never left pointing at an unmapped
    // image.
    osSetMainModuleBase(0);
    munmap(image, imageSize);
  }

  // The game's build with every function and patch site `shift` bytes from its offset.
  void layOut(int shift) {
    // Filling with int3 first wipes the previous case's changes and puts padding before each
    // function. The check still looks at the unshifted offsets: with a shift of -3 the bytes
    // before one are 55 8B EC, which is code, and with 16 the offset itself holds 0xCC, which is
    // padding. A negative shift wraps in the unsigned sum and still gives the right offset.
    std::memset(image, 0xCC, imageSize);
    for (uint32_t offset : functionOffsets()) put(offset + shift, prologue);
    for (const CodePatch& patch : practiceMusicPatches)
      put(patch.offset + shift, std::vector<uint8_t>(patch.original, patch.original + patch.size));
    put(stepClampPatch.offset + shift, {0x74, 0x2E});
    put(respawnLoadOffset + shift, {0xD9, 0x05, 0xC4, 0xA0, 0x60, 0x00});
  }
  void put(uint32_t offset, const std::vector<uint8_t>& bytes) {
    std::memcpy(image + offset, bytes.data(), bytes.size());
  }

  uint8_t* image = nullptr;
};

TEST_F(BuildCheck, TheKnownBuildPassesAndEveryOtherLayoutNamesWhatIsWrong) {
  struct Case {
    const char* name;
    std::function<void(BuildCheck&)> change;
    std::string expected;  // empty: supported
  };
  // An empty expectation means the build is accepted. The accepted changes each put a different
  // end of a function, or nop padding, directly before liftButton; the others must give the exact
  // message.
  const Case cases[] = {
      {"the known build", [](BuildCheck&) {}, ""},
      {"a function after a ret", [](BuildCheck& t) { t.put(liftButtonOffset - 1, {0xC3}); }, ""},
      {"a function after ret 8",
       [](BuildCheck& t) {
         // The instruction's last byte is 0x00, so the check cannot judge by the one byte before
         // the function; it has to recognise a three-byte return that ends there.
         t.put(liftButtonOffset - 3, {0xC2, 0x08, 0x00});
       },
       ""},
      {"a function after a tail call",
       [](BuildCheck& t) {
         // A near jump is 0xE9 and a four-byte distance, so it starts five bytes back to end right
         // at the function.
         t.put(liftButtonOffset - 5, {0xE9, 0x10, 0x20, 0x30, 0x00});
       },
       ""},
      {"a function after a short jump",
       [](BuildCheck& t) {
         t.put(liftButtonOffset - 2, {0xEB, 0xF0});
       },
       ""},
      {"a function after nop padding", [](BuildCheck& t) { t.put(liftButtonOffset - 1, {0x90}); }, ""},
      {"an offset inside other code",
       [](BuildCheck& t) {
         // This is mov ebp, esp, an ordinary instruction after which execution would run on into
         // the offset.
         t.put(pressButtonOffset - 2, {0x8B, 0xEC});
       },
       "pressButton at offset 0x111500: the bytes before it are code, not padding or the end of a function"},
      {"an offset in padding",
       [](BuildCheck& t) {
         t.put(stopLevelOffset, {0xCC, 0x55, 0x8B, 0xEC});
       },
       "stopLevel at offset 0x1907B0: it is padding, not a function"},
      {"a prologue too short to move",
       [](BuildCheck& t) {
         // This is xor eax, eax and ret: the function is over after three bytes, which leaves too
         // little to move.
         t.put(leaveLevelOffset, {0x33, 0xC0, 0xC3});
       },
       "leaveLevel at offset 0x20D810: its first instructions cannot be moved"},
      {"the death effect moved", [](BuildCheck& t) { t.put(deathEffectOffset - 1, {0x5D}); },
       "deathEffect at offset 0x1EFBE0: the bytes before it are code, not padding or the end of a function"},
      {"another jump at a Practice Music site",
       [](BuildCheck& t) {
         t.put(0x20A595, {0xEB, 0x0C});
       },
       "Practice Music's jump at offset 0x20A595: other bytes than this bot's game has"},
      {"another step clamp",
       [](BuildCheck& t) {
         // Only the first byte differs, turning je into jne over the same distance.
         t.put(stepClampPatch.offset, {0x75, 0x2E});
       },
       "the step clamp at offset 0x202AAA: other bytes than this bot's game has"},
      {"another load of the respawn delay",
       [](BuildCheck& t) {
         // Of the load's six bytes only the second really changes, and that must be enough to
         // refuse the build.
         t.put(respawnLoadOffset, {0xD9, 0x45});
       },
       "the respawn delay's load at offset 0x20A675: other bytes than this bot's game has"},
      {"every function three bytes earlier", [](BuildCheck& t) { t.layOut(-3); },
       "openLevel at offset 0x1FB780: the bytes before it are code, not padding or the end of a function"},
      {"every function sixteen bytes later", [](BuildCheck& t) { t.layOut(16); },
       "openLevel at offset 0x1FB780: it is padding, not a function"},
      {"a function's page not executable",
       [](BuildCheck& t) { mprotect(t.image + (stopLevelOffset & ~0xFFFu), 0x1000, PROT_READ | PROT_WRITE); },
       "stopLevel at offset 0x1907B0: not in the game's code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Laying out the image restores its bytes but not its page rights, so a page that a case made
    // non-executable would fail the cases after it.
    mprotect(image, imageSize, PROT_READ | PROT_WRITE | PROT_EXEC);
    layOut(0);
    c.change(*this);
    EXPECT_EQ(checkGameBuild(), c.expected);
  }
}

TEST_F(BuildCheck, WithoutAGameModuleNothingIsSupported) {
  // SetUp has already set the base to a valid image, so it is taken away again here; a base of 0
  // stands for no module.
  osSetMainModuleBase(0);
  EXPECT_EQ(checkGameBuild(), "no game module");
}

}  // namespace
