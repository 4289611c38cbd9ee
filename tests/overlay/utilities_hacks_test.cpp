// The "utilities" and "hacks" windows: read-outs, the two apply buttons with the values they
// refuse, and the five switches acting on the real time and tweak state.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "core/handlers.h"
#include "host/engine_native.h"
#include "overlay/overlay_state.h"
#include "overlay_ui.h"
#include "platform/os_code.h"
#include "tests/support/named_rows.h"
#include "time/audio_speed.h"
#include "time/clock_speed.h"
#include "tweaks/code_patches.h"

namespace {

// Shared by the tests of this program that install recordPitch, and it outlives each of them, so a
// test clears it before it acts and then compares the whole list. That shows the number and order
// of the calls as well as their values.
std::vector<float> pitches;  // what the fake FMOD setPitch was given
// Takes the place of audioSpeed.fmodSetPitch and needs that pointer's calling convention. The
// channel is ignored, so the address of a plain int will do for one; the returned 0 is FMOD's
// success code.
int DAVA_STDCALL recordPitch(void*, float pitch) {
  pitches.push_back(pitch);
  return 0;
}

// A stand-in image of the game's code, large enough for every patched offset.
std::vector<uint8_t>& gameImage() {
  // A function's static, so it starts zeroed, is built once and never resized: addresses into it
  // stay valid, and bytes patched by one test are still there for the next. Each test therefore
  // writes the original bytes it needs first. The highest offset used here, 0x20D143 and two
  // bytes, lies below 0x210000.
  static std::vector<uint8_t> image(0x210000);
  return image;
}

}  // namespace

using UtilitiesWindow = OverlayUi;
using HacksWindow = OverlayUi;

TEST_F(UtilitiesWindow, AtLoadShowsTheGamesRateSpeedOneFrameZeroAndTheFieldsDefaults) {
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "FPS:  60.000000")) << text(UiWindow::Utilities);
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "Speed:  1.000000"));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "Frame:  0"));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "{ 0.000 }")) << text(UiWindow::Utilities);
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "{ 1.000 }"));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "[ Apply FPS ]"));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "[ Apply Speedhack ]"));
}

TEST_F(UtilitiesWindow, ShowsANegativeFrameCounterWithItsSign) {
  bot.frameCounter = -5;
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "Frame:  -5")) << text(UiWindow::Utilities);
}

TEST_F(UtilitiesWindow, ApplyFpsSetsTheGamesIntervalAndNothingElse) {
  // Given a known value so that the check after the click can tell that applying a rate leaves the
  // interval to restore alone.
  bot.intervalToRestore = 1.0 / 60.0;
  ASSERT_TRUE(type(UiWindow::Utilities, "##fps", "30"));
  EXPECT_EQ(overlay.fpsInput, 30.0f);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);  // typing alone applies nothing
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply FPS"));
  // The division is made in float and only then widened: for 30 it gives about 0.033333335, which
  // is not the double 1.0 / 30.0. The comparison is exact, so the expected value has to take the
  // same path.
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(1.0f / 30.0f));
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 60.0);
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  frame();
  // The float's rounding shows in the read-out: for 30 the line is "FPS:  29.999998", not
  // "30.000000". The expected text is therefore computed instead of written out.
  char shown[64];  // 1 / the interval, in double precision
  std::snprintf(shown, sizeof shown, "FPS:  %f", 1.0 / static_cast<double>(1.0f / 30.0f));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, shown)) << text(UiWindow::Utilities);
}

// The engine's director keeps the interval the game set; the bot's own record makes the
// readout and a recording follow what the bot set, until the game sets its own again.
TEST_F(UtilitiesWindow, AfterApplyFpsTheReadoutAndARecordingFollowTheBotsInterval) {
  ASSERT_TRUE(type(UiWindow::Utilities, "##fps", "240"));
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply FPS"));
  EXPECT_EQ(nativeEngine.directorInterval, 1.0 / 60.0);  // the engine's director is not told
  frame();
  char shown[64];
  std::snprintf(shown, sizeof shown, "FPS:  %f", 1.0 / static_cast<double>(1.0f / 240.0f));
  EXPECT_TRUE(hasLine(UiWindow::Utilities, shown)) << text(UiWindow::Utilities);

  // The mode has to be Record before the level opens, because it is onOpenLevel that creates the
  // replay and gives it the interval in force at that moment.
  bot.mode = BotMode::Record;
  onOpenLevel(nullptr, nullptr);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->frameInterval, 1.0f / 240.0f);
  // Opening the level while recording is what stores the interval to restore; the click on Apply
  // FPS alone does not.
  EXPECT_EQ(bot.intervalToRestore, static_cast<double>(1.0f / 240.0f));

  // This interval is a double from the start, so its reciprocal prints as a plain 144.000000,
  // unlike the 240 above, which prints as 239.999987.
  gameSetsInterval(1.0 / 144.0);  // the game's own setting, through its director
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "FPS:  144.000000")) << text(UiWindow::Utilities);
}

TEST_F(UtilitiesWindow, WithoutTheEnginesEntriesApplyFpsAndTheReadoutSaySo) {
  // Only the entry used for setting is taken away. The director can still be read, so the read-out
  // goes on showing 60 until that is removed as well further down.
  nativeEngine.hasApplication = false;
  ASSERT_TRUE(type(UiWindow::Utilities, "##fps", "240"));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply FPS"));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Apply FPS: unavailable"), std::string::npos) << console;
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "FPS:  60.000000")) << text(UiWindow::Utilities);  // unchanged

  nativeEngine.hasDirector = false;
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "FPS:  unavailable")) << text(UiWindow::Utilities);
}

namespace {
const float infinity = std::numeric_limits<float>::infinity();
struct RefusedValueRow {
  const char* what;
  const char* typed;
  float kept;  // the field's value afterwards: what was typed
};
// The last two rows stand at the two ends of float. 1e39 is above its largest value, about 3.4e38,
// and becomes infinity. 1e-39 is still a positive number, so a test for "greater than zero" would
// let it through, but its reciprocal, 1e39, overflows to an infinite interval.
const RefusedValueRow refusedRateRows[] = {
    {"zero", "0", 0.0f},
    {"negative", "-30", -30.0f},
    {"overflowing to infinity", "1e39", infinity},
    {"so small that the interval is infinite", "1e-39", 1e-39f},
};
using ApplyFpsRefusesRatesThatCannotBeMeant = RowsOn<OverlayUi, RefusedValueRow>;
}  // namespace

// The count of calls and the interval are checked separately: a call that set 1/60 again would
// leave the interval looking untouched.
TEST_P(ApplyFpsRefusesRatesThatCannotBeMeant, Row) {
  const auto& [what, typed, kept] = GetParam();
  overlay.fpsInput = 0.0f;
  ASSERT_TRUE(type(UiWindow::Utilities, "##fps", typed));
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply FPS"));
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0) << typed;
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 60.0) << typed;
  EXPECT_EQ(overlay.fpsInput, kept);  // the field keeps what was typed
}
INSTANTIATE_TEST_SUITE_P(UtilitiesWindow, ApplyFpsRefusesRatesThatCannotBeMeant, testing::ValuesIn(refusedRateRows),
                         RowName());

// The pitch reaches the recorder only through the state set up here: the audio switch on, the hook
// marked as installed, a last channel and a setPitch function to call.
TEST_F(UtilitiesWindow, ApplySpeedhackSetsTheClocksAndTheAudioAndShowsTheSpeed) {
  audioSpeed.audioSpeedEnabled = true;
  audioSpeed.audioHookInstalled = true;
  int channel = 0;
  audioSpeed.lastChannel = &channel;
  audioSpeed.fmodSetPitch = recordPitch;
  pitches.clear();
  ASSERT_TRUE(type(UiWindow::Utilities, "##speed", "2.5"));
  EXPECT_EQ(overlay.appliedSpeed, 1.0f);  // only the button applies
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply Speedhack"));
  EXPECT_EQ(overlay.appliedSpeed, 2.5f);
  // 2.5 is exact in both float and double, so no cast is needed here as it is for the frame
  // intervals.
  EXPECT_EQ(clockSpeed.clockFactor, 2.5);
  EXPECT_EQ(pitches, (std::vector<float>{2.5f}));
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "Speed:  2.500000")) << text(UiWindow::Utilities);
}

namespace {
// There is no tiny value as in refusedRateRows: the clocks take the speed itself, 2.5 for 2.5, and
// not its reciprocal.
const RefusedValueRow refusedSpeedRows[] = {
    {"zero", "0", 0.0f},
    {"negative", "-2", -2.0f},
    {"overflowing to infinity", "1e39", infinity},
};
using ApplySpeedhackRefusesSpeedsThatCannotBeMeant = RowsOn<OverlayUi, RefusedValueRow>;
}  // namespace

// The field and the applied speed are separate values: after a refusal speedInput holds what was
// typed, while the read-out, the clock factor and appliedSpeed stay at 1.
TEST_P(ApplySpeedhackRefusesSpeedsThatCannotBeMeant, Row) {
  const auto& [what, typed, kept] = GetParam();
  ASSERT_TRUE(type(UiWindow::Utilities, "##speed", typed));
  ASSERT_TRUE(click(UiWindow::Utilities, "Apply Speedhack"));
  EXPECT_EQ(overlay.appliedSpeed, 1.0f) << typed;
  EXPECT_EQ(clockSpeed.clockFactor, 1.0) << typed;
  EXPECT_EQ(overlay.speedInput, kept);  // the field keeps what was typed
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Utilities, "Speed:  1.000000"));
}
INSTANTIATE_TEST_SUITE_P(UtilitiesWindow, ApplySpeedhackRefusesSpeedsThatCannotBeMeant,
                         testing::ValuesIn(refusedSpeedRows), RowName());

TEST_F(HacksWindow, ShowsTheFiveSwitchesOff) {
  frame();
  for (const char* line : {"[ ] Speedhack Audio", "[ ] Fast Respawn", "[ ] Disable Death Effect", "[ ] Practice Music",
                           "[ ] Frame Advance"})
    EXPECT_TRUE(hasLine(UiWindow::Hacks, line)) << line << "\n" << text(UiWindow::Hacks);
}

// The speed is put straight into appliedSpeed, without the Apply button, so the two recorded
// pitches come from the switch alone: 1.5 when it goes on, 1.0 when it goes off.
TEST_F(HacksWindow, SpeedhackAudioPitchesTheLastChannelToTheAppliedSpeedAndBack) {
  audioSpeed.audioHookInstalled = true;
  int channel = 0;
  audioSpeed.lastChannel = &channel;
  audioSpeed.fmodSetPitch = recordPitch;
  pitches.clear();
  overlay.appliedSpeed = 1.5f;
  ASSERT_TRUE(click(UiWindow::Hacks, "Speedhack Audio"));
  EXPECT_TRUE(audioSpeed.audioSpeedEnabled);
  ASSERT_TRUE(click(UiWindow::Hacks, "Speedhack Audio"));
  EXPECT_FALSE(audioSpeed.audioSpeedEnabled);
  EXPECT_EQ(pitches, (std::vector<float>{1.5f, 1.0f}));
}

TEST_F(HacksWindow, FastRespawnAlternatesTheRespawnValue) {
  // The opcode takes two bytes, so the operand that gets redirected starts at 0x20A675 + 2 =
  // 0x20A677, which is where the pointer is read back below.
  gameImage()[0x20A675] = 0xD9, gameImage()[0x20A676] = 0x05;  // the game's fld dword ptr [abs32]
  // With the image as the module's base, the patch's offsets land in this vector. It must be set
  // before the click, which is when the patch is written.
  osSetMainModuleBase(reinterpret_cast<uintptr_t>(gameImage().data()));
  ASSERT_TRUE(click(UiWindow::Hacks, "Fast Respawn"));
  EXPECT_TRUE(tweaks.fastRespawn);
  ASSERT_NE(tweaks.respawnCell, nullptr);
  EXPECT_EQ(*tweaks.respawnCell, 0.0f);
  float* cell = nullptr;
  // Copied byte by byte because the operand lies at an odd address. It is an absolute 32-bit
  // address, so a pointer of four bytes fills it exactly.
  std::memcpy(&cell, gameImage().data() + 0x20A677, sizeof cell);
  EXPECT_EQ(cell, tweaks.respawnCell);  // the game's operand points at the bot's value
  ASSERT_TRUE(click(UiWindow::Hacks, "Fast Respawn"));
  EXPECT_FALSE(tweaks.fastRespawn);
  // Switching off does not restore the operand's old bytes; it changes the value in the bot's cell
  // from 0 to 1.
  EXPECT_EQ(*tweaks.respawnCell, 1.0f);
  osSetMainModuleBase(0);
}

TEST_F(HacksWindow, DisableDeathEffectSuppressesTheDeathEffect) {
  ASSERT_TRUE(click(UiWindow::Hacks, "Disable Death Effect"));
  EXPECT_TRUE(tweaks.disableDeathEffect);
  EXPECT_TRUE(tweaks.deathEffectSuppressed);
  ASSERT_TRUE(click(UiWindow::Hacks, "Disable Death Effect"));
  EXPECT_FALSE(tweaks.deathEffectSuppressed);
}

// Each site is a whole x86 "jump if not equal": 0F 85 with a four-byte distance, or 75 with a
// one-byte one. The patch has to cover all six or two bytes with 0x90 (nop), since a leftover
// distance byte would be executed as an instruction.
TEST_F(HacksWindow, PracticeMusicPatchesAndRestoresTheFourJumps) {
  std::vector<uint8_t>& image = gameImage();
  const struct {
    uint32_t offset;
    std::vector<uint8_t> original;
  } sites[] = {{0x20C925, {0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00}},
               {0x20D143, {0x75, 0x41}},
               {0x20A563, {0x75, 0x3E}},
               {0x20A595, {0x75, 0x0C}}};
  for (const auto& site : sites) std::memcpy(image.data() + site.offset, site.original.data(), site.original.size());
  osSetMainModuleBase(reinterpret_cast<uintptr_t>(image.data()));
  // Returns a copy of the bytes as they are at the time of the call, so the same lambda serves
  // after both clicks.
  auto bytesAt = [&](uint32_t offset, size_t size) {
    return std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + size);
  };

  ASSERT_TRUE(click(UiWindow::Hacks, "Practice Music"));
  EXPECT_TRUE(tweaks.practiceMusic);
  for (const auto& site : sites) {
    SCOPED_TRACE(testing::Message() << "the jump at " << std::hex << site.offset);
    EXPECT_EQ(bytesAt(site.offset, site.original.size()), std::vector<uint8_t>(site.original.size(), 0x90));
  }
  ASSERT_TRUE(click(UiWindow::Hacks, "Practice Music"));
  for (const auto& site : sites) {
    SCOPED_TRACE(testing::Message() << "the jump at " << std::hex << site.offset);
    EXPECT_EQ(bytesAt(site.offset, site.original.size()), site.original);
  }
  // The image's address is withdrawn so that it does not stay the module base for the tests that
  // follow.
  osSetMainModuleBase(0);
}

TEST_F(HacksWindow, FrameAdvanceFlipsTheBotsSwitch) {
  ASSERT_TRUE(click(UiWindow::Hacks, "Frame Advance"));
  EXPECT_TRUE(bot.frameAdvance);
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Hacks, "[x] Frame Advance"));
}
