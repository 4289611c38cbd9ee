// The code patches against an image of the game's code bytes: the bytes written and written
// back exactly, only once where once is meant, nothing written over bytes of another build,
// and the death-effect hook passing calls through or suppressing them.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hooking/hook_engine.h"
#include "host/game_functions.h"
#include "host/host_code.h"
#include "platform/os_code.h"
#include "startup/hook_table.h"
#include "tests/support/named_rows.h"
#include "tweaks/code_patches.h"

namespace {

constexpr size_t imageSize = 0x210000;

struct Site {
  const char* what;
  uint32_t offset;
  std::vector<uint8_t> jump;  // the game's conditional jump
};
const Site practiceSites[] = {
    {"jne near +0xF7 at 0x20C925", 0x20C925, {0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00}},
    {"jne short +0x41 at 0x20D143", 0x20D143, {0x75, 0x41}},
    {"jne short +0x3E at 0x20A563", 0x20A563, {0x75, 0x3E}},
    {"jne short +0x0C at 0x20A595", 0x20A595, {0x75, 0x0C}},
};

// fld dword ptr [0x0060A0C4]: the game reads its respawn delay; the operand is at 0x20A677.
const uint8_t respawnLoad[6] = {0xD9, 0x05, 0xC4, 0xA0, 0x60, 0x00};

// The game's death effect: thiscall, returns 42 and counts its calls.
// 8B FF 55 8B EC  mov edi,edi; push ebp; mov ebp,esp
// FF 05 imm32     inc dword [deathEffectRuns]
// B8 2A 00 00 00  mov eax, 42
// 5D C3           pop ebp; ret
int deathEffectRuns = 0;

// The respawn cell is made to outlive everything, the program's exit included; the cells of
// earlier tests stay reachable here (plain storage: no destructor runs before the leak check).
float* cellsMade[64];
int cellCount = 0;

void resetTweaks() {
  if (tweaks.respawnCell && cellCount < 64) cellsMade[cellCount++] = tweaks.respawnCell;
  tweaks.fastRespawn = false;
  tweaks.respawnCell = nullptr;
  tweaks.respawnRedirected = false;
  tweaks.respawnPatch = {};
  tweaks.fastRespawnApplied = false;
  tweaks.disableDeathEffect = false;
  tweaks.deathEffectSuppressed = false;
  gameDeathEffect.real = nullptr;
  tweaks.practiceMusic = false;
  tweaks.practiceMusicPatched = false;
}

class CodePatches : public ::testing::Test {
 protected:
  void SetUp() override {
    image = static_cast<uint8_t*>(
        mmap(nullptr, imageSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(image, MAP_FAILED);
    std::memset(image, 0xCC, imageSize);
    for (const Site& site : practiceSites) std::memcpy(image + site.offset, site.jump.data(), site.jump.size());
    std::memcpy(image + 0x20A675, respawnLoad, sizeof respawnLoad);
    osSetMainModuleBase(reinterpret_cast<uintptr_t>(image));
    resetTweaks();
    pristine.assign(image, image + imageSize);
  }
  void TearDown() override {
    osSetMainModuleBase(0);
    munmap(image, imageSize);
    resetTweaks();
  }

  // Offsets whose byte differs from the pristine image.
  std::vector<uint32_t> changedOffsets() const {
    std::vector<uint32_t> changed;
    for (uint32_t i = 0; i < imageSize; ++i)
      if (image[i] != pristine[i]) changed.push_back(i);
    return changed;
  }
  uint32_t operandAt(uint32_t offset) const {
    uint32_t value;
    std::memcpy(&value, image + offset, sizeof value);
    return value;
  }

  void click(bool& sw, bool on, void (*action)()) {
    sw = on;
    action();
  }

  uint8_t* image = nullptr;
  std::vector<uint8_t> pristine;
};

TEST_F(CodePatches, PracticeMusicOnWritesTwelveNopsAtTheFourJumpsAndOffWritesThemBack) {
  std::vector<uint32_t> expected;
  for (const Site& site : practiceSites)
    for (uint32_t i = 0; i < site.jump.size(); ++i) expected.push_back(site.offset + i);
  std::sort(expected.begin(), expected.end());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    click(tweaks.practiceMusic, true, practiceMusicClicked);
    EXPECT_TRUE(tweaks.practiceMusicPatched);
    EXPECT_EQ(changedOffsets(), expected);
    for (uint32_t offset : expected) EXPECT_EQ(image[offset], 0x90) << std::hex << offset;
    click(tweaks.practiceMusic, false, practiceMusicClicked);
    EXPECT_FALSE(tweaks.practiceMusicPatched);
    EXPECT_TRUE(changedOffsets().empty()) << "round " << round;
  }
}

TEST_F(CodePatches, PracticeMusicWritesNothingWhenAlreadyInThatState) {
  applyPracticeMusicPatch();
  image[0x20D143] = 0x75;  // anything a second write would overwrite again
  applyPracticeMusicPatch();
  EXPECT_EQ(image[0x20D143], 0x75);
  image[0x20D143] = 0x90;
  revertPracticeMusicPatch();
  image[0x20D143] = 0x90;
  revertPracticeMusicPatch();
  EXPECT_EQ(image[0x20D143], 0x90);
  EXPECT_FALSE(tweaks.practiceMusicPatched);
}

// One byte of one site differs: nothing is written at any site.
using PracticeMusicLeavesCodeOfAnotherBuildAlone = RowsOn<CodePatches, Site>;

TEST_P(PracticeMusicLeavesCodeOfAnotherBuildAlone, Row) {
  const Site& site = GetParam();
  image[site.offset + 1] ^= 0x01;
  pristine.assign(image, image + imageSize);
  applyPracticeMusicPatch();
  EXPECT_FALSE(tweaks.practiceMusicPatched) << std::hex << site.offset;
  EXPECT_TRUE(changedOffsets().empty()) << std::hex << site.offset;
}
INSTANTIATE_TEST_SUITE_P(CodePatches, PracticeMusicLeavesCodeOfAnotherBuildAlone, testing::ValuesIn(practiceSites),
                         RowName());

// Patched, then something else rewrote one site: the revert writes nothing either.
TEST_F(CodePatches, PracticeMusicRevertLeavesASiteRewrittenSinceAlone) {
  applyPracticeMusicPatch();
  ASSERT_TRUE(tweaks.practiceMusicPatched);
  image[0x20A595] = 0xEB;
  pristine.assign(image, image + imageSize);
  revertPracticeMusicPatch();
  EXPECT_TRUE(tweaks.practiceMusicPatched);
  EXPECT_TRUE(changedOffsets().empty());
}

TEST_F(CodePatches, FastRespawnOnOffOnWritesTheOperandOnceAndSwitchesTheCell) {
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  ASSERT_TRUE(tweaks.respawnRedirected);
  ASSERT_NE(tweaks.respawnCell, nullptr);
  EXPECT_EQ(operandAt(0x20A677), reinterpret_cast<uintptr_t>(tweaks.respawnCell));
  for (uint32_t offset : changedOffsets()) EXPECT_TRUE(offset >= 0x20A677 && offset < 0x20A67B) << std::hex << offset;
  EXPECT_EQ(*tweaks.respawnCell, 0.0f);
  EXPECT_TRUE(tweaks.fastRespawnApplied);

  float* cell = tweaks.respawnCell;
  std::memset(image + 0x20A677, 0xAB, 4);  // a second redirection would overwrite this
  click(tweaks.fastRespawn, false, fastRespawnClicked);
  EXPECT_EQ(*cell, 1.0f);
  EXPECT_FALSE(tweaks.fastRespawnApplied);
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  EXPECT_EQ(*cell, 0.0f);
  EXPECT_EQ(tweaks.respawnCell, cell) << "the cell is made once";
  EXPECT_EQ(operandAt(0x20A677), 0xABABABABu) << "the operand is written once";

  click(tweaks.fastRespawn, true, fastRespawnClicked);  // repeated: nothing changes
  EXPECT_EQ(*cell, 0.0f);
  EXPECT_TRUE(tweaks.fastRespawnApplied);
}

TEST_F(CodePatches, AnotherInstructionAtTheRespawnSiteIsLeftAloneWithAConsoleLine) {
  image[0x20A676] = 0x45;  // D9 45 xx: fld dword ptr [ebp+xx], another build's code
  pristine.assign(image, image + imageSize);
  ::testing::internal::CaptureStdout();
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(tweaks.respawnRedirected);
  EXPECT_FALSE(tweaks.fastRespawnApplied);
  EXPECT_TRUE(changedOffsets().empty());
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
  EXPECT_NE(console.find("Fast Respawn"), std::string::npos) << console;
  EXPECT_NE(console.find("0x20A675"), std::string::npos) << console;
}

TEST_F(CodePatches, PracticeMusicNamesTheSiteItLeftAlone) {
  image[0x20A595] = 0xEB;  // another build: a jmp where the game has its jne
  ::testing::internal::CaptureStdout();
  applyPracticeMusicPatch();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(tweaks.practiceMusicPatched);
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
  EXPECT_NE(console.find("Practice Music"), std::string::npos) << console;
  EXPECT_NE(console.find("0x20A595"), std::string::npos) << console;
}

// The library's unload: every site the switches wrote gets the game's bytes back exactly,
// while the respawn cell stays (the game may still hold its address in a register).
TEST_F(CodePatches, TheUnloadWritesBackTheGamesOwnBytesAtEverySite) {
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  click(tweaks.practiceMusic, true, practiceMusicClicked);
  ASSERT_TRUE(tweaks.respawnRedirected);
  ASSERT_TRUE(tweaks.practiceMusicPatched);
  ASSERT_FALSE(changedOffsets().empty());
  float* cell = tweaks.respawnCell;
  revertCodePatches();
  EXPECT_TRUE(changedOffsets().empty());
  EXPECT_EQ(operandAt(0x20A677), 0x0060A0C4u);
  EXPECT_FALSE(tweaks.respawnRedirected);
  EXPECT_FALSE(tweaks.practiceMusicPatched);
  EXPECT_EQ(tweaks.respawnCell, cell);
  revertCodePatches();  // a second unload path (DllMain after davaUnload) finds nothing to do
  EXPECT_TRUE(changedOffsets().empty());

  // Something else rewrote the operand after the bot: the unload leaves its bytes alone.
  resetTweaks();
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  std::memset(image + 0x20A677, 0xAB, 4);
  ::testing::internal::CaptureStdout();
  revertCodePatches();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(operandAt(0x20A677), 0xABABABABu);
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
}

TEST_F(CodePatches, FastRespawnOffBeforeEverOnDoesNothing) {
  click(tweaks.fastRespawn, false, fastRespawnClicked);
  EXPECT_EQ(tweaks.respawnCell, nullptr);
  EXPECT_FALSE(tweaks.respawnRedirected);
  EXPECT_TRUE(changedOffsets().empty());
}

TEST_F(CodePatches, WithoutAGameImageNothingIsWrittenAndNothingClaimed) {
  osSetMainModuleBase(0);
  click(tweaks.fastRespawn, true, fastRespawnClicked);
  EXPECT_FALSE(tweaks.respawnRedirected);
  EXPECT_FALSE(tweaks.fastRespawnApplied);
  applyPracticeMusicPatch();
  EXPECT_FALSE(tweaks.practiceMusicPatched);
  EXPECT_FALSE(writeHostCode(0x20A563, practiceSites[2].jump.data(), 2));
  osSetMainModuleBase(reinterpret_cast<uintptr_t>(image));
  click(tweaks.fastRespawn, true, fastRespawnClicked);  // once the image is there, it works
  EXPECT_TRUE(tweaks.respawnRedirected);
  EXPECT_EQ(*tweaks.respawnCell, 0.0f);
}

TEST_F(CodePatches, TheHostBaseOverrideMovesEveryPatch) {
  std::vector<uint8_t> other(imageSize, 0xCC);
  for (const Site& site : practiceSites) std::memcpy(other.data() + site.offset, site.jump.data(), site.jump.size());
  overrideHostBase(reinterpret_cast<uintptr_t>(other.data()));
  EXPECT_EQ(hostBase(), reinterpret_cast<uintptr_t>(other.data()));
  applyPracticeMusicPatch();
  overrideHostBase(0);
  EXPECT_EQ(hostBase(), reinterpret_cast<uintptr_t>(image));
  EXPECT_TRUE(tweaks.practiceMusicPatched);
  EXPECT_EQ(other[0x20D143], 0x90);
  EXPECT_TRUE(changedOffsets().empty());
}

class DeathEffect : public CodePatches {
 protected:
  void SetUp() override {
    CodePatches::SetUp();
    const uint32_t counter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&deathEffectRuns));
    uint8_t code[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xFF, 0x05, 0, 0, 0, 0, 0xB8, 0x2A, 0, 0, 0, 0x5D, 0xC3};
    std::memcpy(code + 7, &counter, sizeof counter);
    std::memcpy(image + gameDeathEffect.place.offset, code, sizeof code);
    deathEffectRuns = 0;
    hookInitialise();
    createHooks(afterOverlayHooks());
    hookEnableAll();
  }
  void TearDown() override {
    hookUninitialise();
    CodePatches::TearDown();
  }
  // The game calls its function; the hook is in the way.
  int gameCallsDeathEffect(void* object) {
    DeathEffectFn volatile function = reinterpret_cast<DeathEffectFn>(image + gameDeathEffect.place.offset);
    return function(object);
  }
};

TEST_F(DeathEffect, IsHookedWithoutTheSwitchAndPassesCallsThrough) {
  ASSERT_NE(gameDeathEffect.real, nullptr);
  int object = 0;
  EXPECT_EQ(gameCallsDeathEffect(&object), 42);
  EXPECT_EQ(deathEffectRuns, 1);
}

TEST_F(DeathEffect, SuppressedItReturnsOneWithoutRunningAndSwitchedOffItRunsAgain) {
  int object = 0;
  click(tweaks.disableDeathEffect, true, disableDeathEffectClicked);
  EXPECT_EQ(gameCallsDeathEffect(&object), 1);
  EXPECT_EQ(gameCallsDeathEffect(&object), 1);
  EXPECT_EQ(deathEffectRuns, 0);
  click(tweaks.disableDeathEffect, false, disableDeathEffectClicked);
  EXPECT_EQ(gameCallsDeathEffect(&object), 42);
  EXPECT_EQ(deathEffectRuns, 1);
}

TEST(DeathEffectUnhooked, NeverCallsThroughAnEmptyTrampoline) {
  resetTweaks();
  int object = 0;
  EXPECT_EQ(deathEffectHook(&object), 0);
  tweaks.deathEffectSuppressed = true;
  EXPECT_EQ(deathEffectHook(&object), 1);
  resetTweaks();
}

}  // namespace
