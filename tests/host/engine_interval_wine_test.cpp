// The intervals that the bot hands the engine, as the shipped build computes them (win32,
// optimised), against a fake libcocos2d.dll: each is the single-precision step widened to
// double, bit for bit, and the bot's reads agree with what it set. The expected bits were
// worked out apart from this code (IEEE single-precision division and product, then widened).
// An x87 build keeps intermediates in 80-bit registers and would fail the readouts, the refusal
// of a step that rounds to 0 and the copy of a signalling NaN.
#include <windows.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "core/handlers.h"
#include "core/mode_selection.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_windows.h"
#include "overlay/speed_controls.h"
#include "tests/host/fake_cocos_state.h"
#include "tests/support/named_rows.h"

namespace {

using GameSetsIntervalFn = void (*)(double);

struct FakeEngine {
  FakeEngineState* state = nullptr;
  GameSetsIntervalFn gameSetsInterval = nullptr;
};

FakeEngine loadFake() {
  HMODULE engine = LoadLibraryA("libcocos2d.dll");
  if (!engine) return {};
  auto stateOf =
      reinterpret_cast<FakeEngineState* (*)()>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeEngineState")));
  auto setter =
      reinterpret_cast<GameSetsIntervalFn>(reinterpret_cast<void*>(GetProcAddress(engine, "fakeGameSetsInterval")));
  return {stateOf ? stateOf() : nullptr, setter};
}

uint64_t bitsOf(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }
float floatOf(uint32_t bits) { return std::bit_cast<float>(bits); }

// A fresh folder under the temporary folder as the current directory while it lives.
struct InFreshFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path folder;
  explicit InFreshFolder(const char* prefix)
      : folder(std::filesystem::temp_directory_path() / (prefix + std::to_string(GetCurrentProcessId()))) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "replays");
    std::filesystem::current_path(folder);
  }
  ~InFreshFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(folder, ignored);
  }
};

void writeFile(const char* path, const uint32_t (&header)[2]) {
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr) << path;
  const unsigned char record[6] = {0, 0, 0x48, 0x43, '1', '0'};  // x 200, press, player two
  std::fwrite(header, 4, 2, file);
  std::fwrite(record, 1, 6, file);
  std::fclose(file);
}

// The text that one of the overlay's windows shows in a frame, as the UI library's text log
// writes it (one line per row, "\n" for its Windows "\r\n"), drawn without a display.
std::string windowText(void (*draw)()) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1024, 768);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  std::string text;
  if (std::FILE* log = std::tmpfile()) {
    ImGui::NewFrame();
    ImGui::LogBegin(ImGuiLogType_TTY, -1);
    GImGui->LogFile = log;
    draw();  // the window's End finishes the log
    if (GImGui->LogEnabled) ImGui::LogFinish();
    ImGui::EndFrame();
    std::rewind(log);
    char buffer[256];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, log)) > 0;) text.append(buffer, got);
    std::fclose(log);
    std::erase(text, '\r');
  } else {
    ADD_FAILURE() << "no temporary file for the text log";
  }
  ImGui::DestroyContext();
  return text;
}

class EngineInterval : public testing::Test {
 protected:
  void SetUp() override {
    static const FakeEngine loaded = loadFake();
    fake = loaded;
    ASSERT_NE(fake.state, nullptr);
    ASSERT_NE(fake.gameSetsInterval, nullptr);
    *fake.state = FakeEngineState{};
    bot = BotState{};
    overlay = OverlayState{};
    frameIntervalState = FrameIntervalState{};
  }
  void TearDown() override { bot = BotState{}; }

  FakeEngine fake;
};

void makeCurrent(uint32_t speedBits, uint32_t intervalBits) {
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->speed = floatOf(speedBits);
  bot.currentReplay->frameInterval = floatOf(intervalBits);
}

struct ApplyFpsRow {
  const char* what;
  float rate;
  uint64_t interval;  // (double)(1.0f / rate)
};
const ApplyFpsRow applyFpsRows[] = {
    {"240", 240.0f, 0x3F71111120000000},
    {"144", 144.0f, 0x3F7C71C720000000},
    {"59.94", 59.94f, 0x3F911570C0000000},
    {"75", 75.0f, 0x3F8B4E81C0000000},
};
using ApplyFpsHandsTheSinglePrecisionIntervalWidened = RowsOn<EngineInterval, ApplyFpsRow>;

TEST_P(ApplyFpsHandsTheSinglePrecisionIntervalWidened, Row) {
  const ApplyFpsRow& row = GetParam();
  overlay.fpsInput = row.rate;
  applyFrameRate();
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), row.interval);
  EXPECT_EQ(bitsOf(frameInterval()), row.interval);  // what the FPS readout divides
}
INSTANTIATE_TEST_SUITE_P(EngineInterval, ApplyFpsHandsTheSinglePrecisionIntervalWidened,
                         testing::ValuesIn(applyFpsRows), RowName());

// speed 1.1f × 1/60f: the single-precision product differs from the double product of the
// same floats (0x3F92C5F943A06D40), which an x87 build hands over when it drops the rounding.
constexpr uint32_t speedBits = 0x3F8CCCCD;         // 1.1f
constexpr uint32_t intervalBits = 0x3C888889;      // 1.0f / 60
constexpr uint64_t stepBits = 0x3F92C5F940000000;  // (double)(1.1f * (1.0f / 60))

TEST_F(EngineInterval, PlaybackChosenDuringALevelHandsTheReplaysStep) {
  makeCurrent(speedBits, intervalBits);
  bot.levelActive = true;
  selectPlaybackMode();
  EXPECT_EQ(bot.mode, BotMode::Playback);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
}

TEST_F(EngineInterval, LevelEntryInPlaybackHandsTheReplaysStep) {
  makeCurrent(speedBits, intervalBits);
  bot.mode = BotMode::Playback;
  onOpenLevel(nullptr, nullptr);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 60.0);  // the game's own, taken before
}

TEST_F(EngineInterval, PositionImportDuringALevelHandsTheReplaysStep) {
  InFreshFolder folder("dava-interval-");
  writeFile("replays/slow.dava", {intervalBits, speedBits});
  bot.levelActive = true;
  importReplay("slow");
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_TRUE(bot.currentReplay->positionMode);
  EXPECT_EQ(bitsOf(fake.state->application.animationInterval), stepBits);
}

// 1e-30f × 1e-30f is 0 in single precision (1e-60 in an 80-bit register): such a Replay cannot
// time a frame and is refused, whether it is chosen for Playback or imported.
constexpr uint32_t tinyBits = 0x0DA24260;  // 1e-30f
struct TinyStepRow {
  const char* what;
  void (*act)();
  const char* said;
};
const TinyStepRow tinyStepRows[] = {
    {"Playback chosen during a level",
     [] {
       makeCurrent(tinyBits, tinyBits);
       bot.levelActive = true;
       selectPlaybackMode();
     },
     "Playback: refused: the replay's time step is 0"},
    {"position file imported during a level",
     [] {
       writeFile("replays/tiny.dava", {tinyBits, tinyBits});
       bot.levelActive = true;
       importReplay("tiny");
     },
     "Import: refused: the replay's time step is 0"},
};
using AReplayWhoseStepRoundsToZeroIsRefused = RowsOn<EngineInterval, TinyStepRow>;

TEST_P(AReplayWhoseStepRoundsToZeroIsRefused, Row) {
  const TinyStepRow& row = GetParam();
  InFreshFolder folder("dava-tiny-");
  testing::internal::CaptureStdout();
  row.act();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  EXPECT_EQ(fake.state->application.intervalSets, 0);
  EXPECT_NE(console.find(row.said), std::string::npos) << console;
}
INSTANTIATE_TEST_SUITE_P(EngineInterval, AReplayWhoseStepRoundsToZeroIsRefused, testing::ValuesIn(tinyStepRows),
                         RowName());

// The bot window's replay frame rate is 1 / (speed × interval) in single precision: 54.545452
// for these numbers (54.545451 when the quotient is not rounded to a float). The utilities
// window's FPS after Apply FPS 240 is 1 / (double)(1.0f / 240).
TEST_F(EngineInterval, ReadoutsShowTheSinglePrecisionRates) {
  makeCurrent(speedBits, intervalBits);
  const std::string info = windowText(drawBotWindow);
  EXPECT_NE(info.find("Replay FPS:  54.545452 [ Inputs ]\n"), std::string::npos) << info;

  overlay.fpsInput = 240.0f;
  applyFrameRate();
  const std::string utilities = windowText(drawUtilitiesWindow);
  EXPECT_NE(utilities.find("FPS:  239.999987\n"), std::string::npos) << utilities;
}

TEST_F(EngineInterval, ReadsFollowTheBotsIntervalUntilTheGameSetsItsOwn) {
  overlay.fpsInput = 240.0f;
  applyFrameRate();
  EXPECT_EQ(fake.state->director.animationInterval, 1.0 / 60.0);  // the director is not told
  // A recording started now runs at 240 frames per second.
  bot.mode = BotMode::Record;
  onOpenLevel(nullptr, nullptr);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bitsOf(bot.currentReplay->frameInterval), 0x3B888889u);  // 1.0f / 240
  EXPECT_EQ(bot.intervalToRestore, static_cast<double>(1.0f / 240.0f));

  fake.gameSetsInterval(1.0 / 30.0);  // the game's own setting, through the director
  EXPECT_EQ(frameInterval(), 1.0 / 30.0);
}

TEST_F(EngineInterval, SignallingNaNHeaderBitsSurviveLoadCopyAndSave) {
  InFreshFolder folder("dava-nan-");
  makeCurrent(0xFF80ABCDu, 0x7F800001u);  // signalling NaNs: the quiet bit 0x00400000 clear
  bot.currentReplay->name = "nan";
  bot.currentReplay->inputs.push_back(makeInput(3, true, false));
  saveReplay();
  auto loaded = loadFrameReplay("nan");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(bitsOf(loaded->frameInterval), 0x7F800001u);
  EXPECT_EQ(bitsOf(loaded->speed), 0xFF80ABCDu);
  // Copied as a value (the compiler copies the floats), kept as the current Replay and
  // written again: the same bits.
  bot.currentReplay = std::make_unique<Replay>(*loaded);
  bot.currentReplay->name = "again";
  saveReplay();
  auto again = loadFrameReplay("again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(bitsOf(again->frameInterval), 0x7F800001u);
  EXPECT_EQ(bitsOf(again->speed), 0xFF80ABCDu);
}

}  // namespace
