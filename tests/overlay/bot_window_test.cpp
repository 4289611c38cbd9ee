// The bot window ("info"): what it shows, and what its radio buttons, buttons, fields and
// check boxes do to the real bot state.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "host/engine_native.h"
#include "host/game_build.h"
#include "host/host_objects.h"
#include "overlay/overlay_state.h"
#include "overlay/windows_folder.h"
#include "overlay_ui.h"
#include "platform/os_files_native.h"
#include "replay/replay_codec.h"
#include "tests/support/named_rows.h"

namespace {

// The game's description of a level, with the name held inline as the game does for short names.
struct FakeLevel {
  // Only the name's characters, length and capacity are filled in below. The other bytes stay
  // zero, so any other field read from this block reads as zero.
  alignas(8) unsigned char bytes[0x200] = {};
  // The name may have at most 15 characters, the capacity written below; "Stereo Madness" has 14.
  // The copy leaves out the terminator, and the zeroed byte after the name serves as one.
  explicit FakeLevel(const char* name) {
    const auto length = static_cast<uint32_t>(std::strlen(name));
    std::memcpy(bytes + hostfield::levelNameChars, name, length);
    writeField<uint32_t>(bytes, hostfield::levelNameLength, length);
    // In the Microsoft library's string layout a capacity of 15 means the characters lie in the
    // object itself. A larger value would make a reader take the first bytes as a pointer to them.
    writeField<uint32_t>(bytes, hostfield::levelNameCapacity, 15);
  }
  // The pointer leads into this object, so the FakeLevel must live for as long as bot.currentLevel
  // may be read.
  LevelInfo* info() { return reinterpret_cast<LevelInfo*>(bytes); }
};

// Puts a new Replay into the global bot and returns a reference to it. Another call destroys the
// Replay before it, and references to that one with it. The default interval and speed give a step
// of 1/60 s, which the Playback choice accepts; tests of the refusal pass their own numbers.
Replay& makeReplay(const std::string& name, std::vector<Input> inputs = {}, float interval = 1.0f / 60.0f,
                   float speed = 1.0f) {
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->name = name;
  bot.currentReplay->inputs = std::move(inputs);
  bot.currentReplay->frameInterval = interval;
  bot.currentReplay->speed = speed;
  return *bot.currentReplay;
}

// Formats with six decimals, so 120 becomes "120.000000". A float argument is widened without
// change, so rounding done in float beforehand still shows in the text.
std::string fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Keeps the order of the inputs, so one comparison checks both which inputs are left and how they
// are sorted.
std::vector<int32_t> framesOf(const Replay& replay) {
  std::vector<int32_t> frames;
  for (const Input& input : replay.inputs) frames.push_back(input.frame);
  return frames;
}

// Whether anything in the window was drawn in that colour (text glyphs carry their colour).
bool drawsColour(const char* window, ImU32 colour) {
  // Looks at the draw list of the last frame built, so a test has to run frame() after a change
  // before it asks about colours.
  ImGuiWindow* found = ImGui::FindWindowByName(window);
  if (!found) return false;
  // All four channels have to match, alpha too: a faded red does not count as red.
  for (const ImDrawVert& vertex : found->DrawList->VtxBuffer)
    if (vertex.col == colour) return true;
  return false;
}

const ImU32 red = IM_COL32(255, 0, 0, 255);
const ImU32 cyan = IM_COL32(0, 255, 255, 255);

}  // namespace

using BotWindow = OverlayUi;

TEST_F(BotWindow, WithoutAReplayShowsTitleModeAndImportOnly) {
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, std::string("Dava Revev Ezez GD ") + gameBuildName)) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "(x) Disable ( ) Record ( ) Playback")) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Import Replay by name"));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "(must be in replays folder)"));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[ Import ] [ Open Replays Folder ]")) << text(UiWindow::Bot);
  // Searched for as a part of the whole text and not with hasLine, because the line would go on
  // with the replay's name.
  EXPECT_EQ(text(UiWindow::Bot).find("Current Replay Name"), std::string::npos);
  EXPECT_EQ(text(UiWindow::Bot).find("Override Recording Name"), std::string::npos);
  // ImGui hides what follows ## in a label but still uses it to identify the item, so the fields
  // are found by that label and not by a line of text.
  EXPECT_NE(find(UiWindow::Bot, "##import"), nullptr);
  for (const char* hidden : {"##override", "Apply", "Manually Save to File", "Make playback inaccurate but less laggy",
                             "Ignore user input on playback"})
    EXPECT_EQ(find(UiWindow::Bot, hidden), nullptr) << hidden;
}

TEST_F(BotWindow, WithAReplayShowsItsNameLiterallyItsRateAndItsTools) {
  // The name holds printf directives: if it were used as a format string, %d and %s would be
  // replaced or read stray arguments. The line has to show them unchanged.
  makeReplay("100%d%s done", {}, 1.0f / 240.0f, 0.5f);
  bot.ignoreUserInput = true;
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Current Replay Name:  100%d%s done")) << text(UiWindow::Bot);
  // The rate is one over speed times interval: 0.5 / 240 is 1/480 s, so about 480. It is worked
  // out in float because a double result could differ in the six decimals shown.
  const float rate = 1.0f / (0.5f * (1.0f / 240.0f));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Replay FPS:  " + fixed(rate))) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Override Recording Name"));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[ Apply ] [ Manually Save to File ]")) << text(UiWindow::Bot);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[ ] Make playback inaccurate but less laggy"));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "[x] Ignore user input on playback"));
}

TEST_F(BotWindow, TheTitleLineIsInTheLargeFontAndTheRestInTheBodyFont) {
  std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);  // fonts-dejavu-core
  // On a host with /usr/share a backslash is an ordinary character in a file name, so this makes
  // one file in the current folder and needs no directories.
  std::ofstream("windows\\Fonts\\Micross.ttf", std::ios::binary) << font.rdbuf();
  nativeWindowsFolder = "windows";
  // The font file and the folder name have to be in place before the restart, as the check for
  // titleFont comes straight after it.
  restartUi();
  ASSERT_NE(overlay.titleFont, nullptr);
  frame();
  const UiItem* disable = find(UiWindow::Bot, "Disable");
  ASSERT_NE(disable, nullptr);
  // Window top 10, padding 15, a 28-pixel title line, item spacing 8; the radio button's frame
  // is the 18-pixel body font with 5 pixels of frame padding above and below.
  EXPECT_EQ(disable->rect.Min.y, 10 + 15 + 28 + 8);
  EXPECT_EQ(disable->rect.GetHeight(), 18 + 2 * 5);
}

TEST_F(BotWindow, TheTitleIsDrawnInItsTwoColours) {
  frame();
  EXPECT_TRUE(drawsColour("info", IM_COL32(255, 199, 43, 255)));  // "Dava"
  EXPECT_TRUE(drawsColour("info", IM_COL32(77, 77, 77, 255)));    // "Revev Ezez"
}

TEST_F(BotWindow, TheNameIsRedForAPositionReplayAndTurnsCyanWhenRecordIsSelected) {
  Replay& replay = makeReplay("from a position file");
  replay.positionMode = true;
  frame();
  EXPECT_TRUE(drawsColour("info", red));
  ASSERT_TRUE(click(UiWindow::Bot, "Record"));  // outside a level
  // The name is drawn above the radio buttons, so the frame of the click still has the old colour.
  // The change can only be seen one frame later.
  frame();
  EXPECT_FALSE(drawsColour("info", red));
  EXPECT_TRUE(drawsColour("info", cyan));
}

TEST_F(BotWindow, AReplayWithAZeroStepShowsAnInfiniteRate) {
  // Speed 1 times interval 0 is 0, and a float division of 1 by 0 gives infinity, which prints as
  // "inf". Showing such a replay is allowed, while choosing Playback with it is refused.
  makeReplay("still", {}, 0.0f, 1.0f);
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Replay FPS:  inf")) << text(UiWindow::Bot);
}

namespace {
struct RadioRow {
  const char* what;
  BotMode mode;
  const char* line;
};
const RadioRow radioRows[] = {
    {"disabled", BotMode::Disabled, "(x) Disable ( ) Record ( ) Playback"},
    {"recording", BotMode::Record, "( ) Disable (x) Record ( ) Playback"},
    {"playback", BotMode::Playback, "( ) Disable ( ) Record (x) Playback"},
};
using RadioButtonsFollowTheMode = RowsOn<OverlayUi, RadioRow>;
}  // namespace

TEST_P(RadioButtonsFollowTheMode, Row) {
  // Sets the mode directly, so this checks the way from the bot's state to the buttons. The click
  // tests below check the opposite way.
  bot.mode = GetParam().mode;
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, GetParam().line)) << text(UiWindow::Bot);
}
INSTANTIATE_TEST_SUITE_P(BotWindow, RadioButtonsFollowTheMode, testing::ValuesIn(radioRows), RowName());

TEST_F(BotWindow, SelectRecordDuringALevelCutsAtTheFrameCounterAndKeepsEarlierInputs) {
  // The arguments of makeInput are the frame, whether it is a press, and the player flag. With the
  // counter at 10 the inputs at 1 and 5 stay and those at 10 and 12 go: an input exactly at the
  // counter is cut too.
  Replay& replay = makeReplay("level", {makeInput(1, true, false), makeInput(5, false, false),
                                        makeInput(10, true, false), makeInput(12, false, true)});
  replay.positionMode = true;
  bot.levelActive = true;
  bot.frameCounter = 10;
  ASSERT_TRUE(click(UiWindow::Bot, "Record"));
  EXPECT_EQ(bot.mode, BotMode::Record);
  // Read through bot again and not through the earlier reference, which would dangle if the choice
  // had put another Replay in place.
  EXPECT_EQ(framesOf(*bot.currentReplay), (std::vector<int32_t>{1, 5}));
  EXPECT_FALSE(bot.currentReplay->positionMode);
}

TEST_F(BotWindow, SelectRecordOutsideALevelKeepsInputsAndClearsPositionMode) {
  Replay& replay = makeReplay("file", {makeInput(3, true, false), makeInput(9, false, false)});
  replay.positionMode = true;
  // The counter lies between the two inputs, so a cut here would drop the one at 9. That both stay
  // shows that the cut depends on a level being active, not on the counter alone.
  bot.frameCounter = 4;
  ASSERT_TRUE(click(UiWindow::Bot, "Record"));
  EXPECT_EQ(framesOf(*bot.currentReplay), (std::vector<int32_t>{3, 9}));
  EXPECT_FALSE(bot.currentReplay->positionMode);
}

TEST_F(BotWindow, SelectRecordOutsideALevelWithoutAReplayOnlySetsTheMode) {
  ASSERT_TRUE(click(UiWindow::Bot, "Record"));
  EXPECT_EQ(bot.mode, BotMode::Record);
  EXPECT_EQ(bot.currentReplay, nullptr);
  // Choosing Record leaves the engine's interval alone; only the mode changes here.
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
}

TEST_F(BotWindow, SelectRecordDuringALevelMakesAReplayWhoseToolsShowInTheSameFrame) {
  FakeLevel level("Stereo Madness");
  bot.levelActive = true;
  bot.currentLevel = level.info();
  // The new Replay takes its interval and speed from the engine, so both are set to values that
  // differ from the usual 1/60 and 1 before the click.
  gameSetsInterval(1.0 / 144.0);
  nativeEngine.timeScale = 0.75f;
  ASSERT_TRUE(click(UiWindow::Bot, "Record"));
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->name, "Stereo Madness");
  // The engine holds a double and the Replay a float, so the expected value has to be rounded the
  // same way. 0.75 is exact in both and needs no cast.
  EXPECT_EQ(bot.currentReplay->frameInterval, static_cast<float>(1.0 / 144.0));
  EXPECT_EQ(bot.currentReplay->speed, 0.75f);
  EXPECT_TRUE(bot.currentReplay->inputs.empty());
  // In the frame of the click: the tools below the import already, the summary above not yet.
  EXPECT_NE(find(UiWindow::Bot, "Apply"), nullptr);
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Override Recording Name"));
  EXPECT_EQ(text(UiWindow::Bot).find("Current Replay Name"), std::string::npos);
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Current Replay Name:  Stereo Madness")) << text(UiWindow::Bot);
}

TEST_F(BotWindow, SelectPlaybackWithoutAReplayMakesNoReplayLoaded) {
  gameSetsInterval(1.0 / 60.0);
  nativeEngine.timeScale = 0.5f;
  ASSERT_TRUE(click(UiWindow::Bot, "Playback"));
  EXPECT_EQ(bot.mode, BotMode::Playback);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->name, "No Replay Loaded");
  EXPECT_FALSE(bot.currentReplay->positionMode);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);  // outside a level the rate stays
  // The engine's interval is remembered even outside a level, where nothing is imposed yet, so
  // that Disable has a value to put back.
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 60.0);
  EXPECT_NE(find(UiWindow::Bot, "Manually Save to File"), nullptr);  // same frame
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Current Replay Name:  No Replay Loaded"));
  // Half speed at 1/60 s per frame gives a step of 1/120 s, so the line shows about 120.
  const float rate = 1.0f / (0.5f * static_cast<float>(1.0 / 60.0));
  EXPECT_TRUE(hasLine(UiWindow::Bot, "Replay FPS:  " + fixed(rate))) << text(UiWindow::Bot);
}

TEST_F(BotWindow, SelectPlaybackDuringALevelImposesTheReplaysStepAndRestoresIt) {
  makeReplay("run", {}, 1.0f / 240.0f, 2.0f);
  bot.levelActive = true;
  bot.mode = BotMode::Playback;  // already active: the selection repeats
  bot.intervalToRestore = 1.0 / 60.0;
  ASSERT_TRUE(click(UiWindow::Bot, "Playback"));
  // 2 times 1/240 is a step of 1/120 s. The product is rounded as a float and only then widened;
  // 1.0 / 120.0 worked out in double would fail the exact comparison below.
  const double step = static_cast<double>(2.0f * (1.0f / 240.0f));
  EXPECT_EQ(nativeEngine.applicationInterval, step);
  // The 1/60 set above does not survive: after Playback is chosen again, the replay's own step is
  // what Disable would put back.
  EXPECT_EQ(bot.intervalToRestore, step);
}

namespace {
// A toRestore of 0 stands for no interval taken. The calls field tells an interval left alone from
// one set again to the same value, which the interval field could not show.
struct SelectDisabledRow {
  const char* what;
  double toRestore;
  int calls;
  double interval;
};
// The 1/60 of the first row is the interval the engine has before the click, since the test sets
// none. The 1/30 of the second differs from it, so a missing restore would show.
const SelectDisabledRow selectDisabledRows[] = {
    {"none taken: the engine's interval stays", 0.0, 0, 1.0 / 60.0},
    {"one taken: it is put back", 1.0 / 30.0, 1, 1.0 / 30.0},
};
using SelectDisabledPutsTheIntervalToRestoreBackUnlessItIsZero = RowsOn<OverlayUi, SelectDisabledRow>;
}  // namespace

TEST_P(SelectDisabledPutsTheIntervalToRestoreBackUnlessItIsZero, Row) {
  const SelectDisabledRow& row = GetParam();
  bot.mode = BotMode::Record;
  bot.intervalToRestore = row.toRestore;
  ASSERT_TRUE(click(UiWindow::Bot, "Disable"));
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, row.calls);
  EXPECT_EQ(nativeEngine.applicationInterval, row.interval);
}
INSTANTIATE_TEST_SUITE_P(BotWindow, SelectDisabledPutsTheIntervalToRestoreBackUnlessItIsZero,
                         testing::ValuesIn(selectDisabledRows), RowName());

TEST_F(BotWindow, ImportOfAMissingNameShowsTheMessageAndChangesNothing) {
  ASSERT_TRUE(type(UiWindow::Bot, "##import", "missing"));
  EXPECT_STREQ(overlay.importName, "missing");
  ASSERT_TRUE(click(UiWindow::Bot, "Import"));
  EXPECT_EQ(nativeFiles.messageCount, 1);
  EXPECT_EQ(nativeFiles.messageCaption, "Replay file not found");
  EXPECT_EQ(nativeFiles.messageText, "ERROR");
  EXPECT_EQ(bot.currentReplay, nullptr);
  // A failed import leaves the typed name in its field, whereas Apply empties the override field.
  EXPECT_STREQ(overlay.importName, "missing");
}

TEST_F(BotWindow, ImportOfAFrameReplayMakesItCurrentAndShowsItsToolsInTheSameFrame) {
  Replay saved;
  saved.frameInterval = 1.0f / 60.0f;
  saved.speed = 1.0f;
  saved.inputs = {makeInput(7, true, false), makeInput(9, false, false)};
  const std::vector<uint8_t> bytes = encodeFrameReplay(saved);
  // The folder has to exist first, because opening an output stream does not create directories.
  std::filesystem::create_directory("replays");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Import reads it.
  std::ofstream("replays/abc.qfr", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  ASSERT_TRUE(type(UiWindow::Bot, "##import", "abc"));
  ASSERT_TRUE(click(UiWindow::Bot, "Import"));
  ASSERT_NE(bot.currentReplay, nullptr);
  // No name was given to the saved Replay, so this one comes from the text typed, which is also
  // the file's name without .qfr.
  EXPECT_EQ(bot.currentReplay->name, "abc");
  EXPECT_EQ(framesOf(*bot.currentReplay), (std::vector<int32_t>{7, 9}));
  EXPECT_EQ(nativeFiles.messageCount, 0);
  EXPECT_NE(find(UiWindow::Bot, "Apply"), nullptr);
}

TEST_F(BotWindow, OpenReplaysFolderAsksTheShell) {
  ASSERT_TRUE(click(UiWindow::Bot, "Open Replays Folder"));
  EXPECT_EQ(nativeFiles.shellOpenCount, 1);
  EXPECT_EQ(nativeFiles.shellOpenPath, "replays");
  // The test makes no folder itself, so this checks that there is one for the shell to open.
  EXPECT_TRUE(std::filesystem::is_directory("replays"));
}

TEST_F(BotWindow, ApplyRenamesAndEmptiesTheFieldAndManualSaveWritesTheFile) {
  makeReplay("old", {makeInput(2, true, false)});
  ASSERT_TRUE(type(UiWindow::Bot, "##override", "renamed"));
  ASSERT_TRUE(click(UiWindow::Bot, "Apply"));
  EXPECT_EQ(bot.currentReplay->name, "renamed");
  EXPECT_STREQ(overlay.overrideName, "");
  ASSERT_TRUE(click(UiWindow::Bot, "Manually Save to File"));
  // The file's name follows the Replay's current name. Apply changed that name before the first
  // save, so nothing was ever written under the old one.
  EXPECT_TRUE(std::filesystem::exists("replays/renamed.qfr"));
  EXPECT_FALSE(std::filesystem::exists("replays/old.qfr"));
}

// Frames of 1/60 s: the line shows from the frame of the click for 5 s (300 frames).
TEST_F(BotWindow, ASaveSaysWhereItWentForAFewSeconds) {
  makeReplay("my run", {makeInput(2, true, false)});
  ASSERT_TRUE(click(UiWindow::Bot, "Manually Save to File"));
  frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "saved replays\\my run.qfr: 1 input")) << text(UiWindow::Bot);
  EXPECT_FALSE(drawsColour("info", red)) << "a save that worked is not shown as a failure";
  // With the frame above these make 291 frames after the click, or 4.85 s, so the line still
  // shows. The 20 further down make 311, about 5.2 s, and it is gone.
  for (int i = 0; i < 290; ++i) frame();
  EXPECT_TRUE(hasLine(UiWindow::Bot, "saved replays\\my run.qfr: 1 input"));
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(text(UiWindow::Bot).find("saved replays"), std::string::npos) << text(UiWindow::Bot);
}

TEST_F(BotWindow, AFailedImportIsShownInRedForLonger) {
  ASSERT_TRUE(type(UiWindow::Bot, "##import", "missing"));
  ASSERT_TRUE(click(UiWindow::Bot, "Import"));
  frame();
  const std::string line = "Import: no replay \"missing\" in the replays folder";
  EXPECT_TRUE(hasLine(UiWindow::Bot, line)) << text(UiWindow::Bot);
  EXPECT_TRUE(drawsColour("info", red));
  for (int i = 0; i < 400; ++i) frame();  // past a success's 5 s, within a failure's 10 s
  EXPECT_TRUE(hasLine(UiWindow::Bot, line));
  // The 401 frames so far are about 6.7 s. These bring them to 621, or 10.35 s, just past the 600
  // frames of a failure.
  for (int i = 0; i < 220; ++i) frame();
  EXPECT_EQ(text(UiWindow::Bot).find(line), std::string::npos);
}

TEST_F(BotWindow, PlaybackOptionsFlipTheirBotFields) {
  // The check boxes are only built while there is a Replay.
  makeReplay("x");
  ASSERT_TRUE(click(UiWindow::Bot, "Make playback inaccurate but less laggy"));
  ASSERT_TRUE(click(UiWindow::Bot, "Ignore user input on playback"));
  // The two fields start at opposite values: one click each turns inaccuratePlayback on and
  // ignoreUserInput off.
  EXPECT_TRUE(bot.inaccuratePlayback);
  EXPECT_FALSE(bot.ignoreUserInput);
  EXPECT_EQ(bot.mode, BotMode::Disabled);  // nothing else happens
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
}

namespace {
// The field pointer is taken before any test runs and read after the typing, so the buffer has to
// stay at one address while its text changes.
struct TextFieldRow {
  const char* what;
  const char* label;
  const char* field;
};
const TextFieldRow textFieldRows[] = {
    {"the import field", "##import", overlay.importName},
    {"the override field", "##override", overlay.overrideName},
};
using TextFieldsTakeTwentyNineCharactersAndNoMore = RowsOn<OverlayUi, TextFieldRow>;
}  // namespace

TEST_P(TextFieldsTakeTwentyNineCharactersAndNoMore, Row) {
  const TextFieldRow& row = GetParam();
  // The override field is missing without a Replay, so its row could not type anything.
  makeReplay("x");
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36
  ASSERT_TRUE(type(UiWindow::Bot, row.label, typed));
  // The 26 letters and "012" make the 29 characters kept; the other seven typed are dropped.
  EXPECT_EQ(std::string(row.field), typed.substr(0, 29)) << "field '" << row.label << "'";
}
INSTANTIATE_TEST_SUITE_P(BotWindow, TextFieldsTakeTwentyNineCharactersAndNoMore, testing::ValuesIn(textFieldRows),
                         RowName());

// A Replay whose numbers cannot time a frame is refused by the Playback choice: the mode and
// the Replay stay, nothing reaches the engine, and the console says why.
namespace {
const float nan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();
// The said field holds only the words after "the replay's " in the console message: the number
// refused and its value.
struct UntimedReplayRow {
  const char* what;
  float frameInterval, speed;
  const char* said;
};
// The last two rows need more than one check. Two negatives multiply to a step of +1/60, so each
// number has to be tested by itself, the interval first. 1e-30 passes alone, but 1e-30 times 1e-30
// is far below the smallest float and becomes 0, so the product has to be tested as well.
const UntimedReplayRow untimedReplayRows[] = {
    {"interval 0", 0.0f, 1.0f, "frame interval is 0"},
    {"interval negative", -1.0f / 60.0f, 1.0f, "frame interval is -0.0166667"},
    {"interval NaN", nan, 1.0f, "frame interval is nan"},
    {"interval infinite", infinity, 1.0f, "frame interval is inf"},
    {"speed 0", 1.0f / 60.0f, 0.0f, "speed is 0"},
    {"speed negative", 1.0f / 60.0f, -2.0f, "speed is -2"},
    {"speed NaN", 1.0f / 60.0f, nan, "speed is nan"},
    {"speed infinite", 1.0f / 60.0f, infinity, "speed is inf"},
    {"both negative", -1.0f / 60.0f, -1.0f, "frame interval is -0.0166667"},
    {"step too small for a float", 1e-30f, 1e-30f, "time step is 0"},
};
using SelectPlaybackRefusesAReplayThatCannotTimeAFrame = RowsOn<OverlayUi, UntimedReplayRow>;
}  // namespace

TEST_P(SelectPlaybackRefusesAReplayThatCannotTimeAFrame, Row) {
  const UntimedReplayRow& row = GetParam();
  makeReplay("bad", {}, row.frameInterval, row.speed);
  // Starts from Record and not from Disabled, so that a refusal which reset the mode would be
  // noticed.
  bot.mode = BotMode::Record;
  // During a level an accepted Playback choice sets the engine's interval at once, so the count of
  // 0 below really shows the refusal.
  bot.levelActive = true;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(click(UiWindow::Bot, "Playback"));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bot.mode, BotMode::Record);
  EXPECT_EQ(bot.currentReplay->name, "bad");
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  EXPECT_NE(console.find("Playback: refused: the replay's " + std::string(row.said)), std::string::npos) << console;
}
INSTANTIATE_TEST_SUITE_P(BotWindow, SelectPlaybackRefusesAReplayThatCannotTimeAFrame,
                         testing::ValuesIn(untimedReplayRows), RowName());

// Without a director to read, the Replay the choice would make has no interval: refused too.
TEST_F(BotWindow, SelectPlaybackWithoutAReplayOrAnEngineToReadIsRefused) {
  nativeEngine.hasDirector = false;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(click(UiWindow::Bot, "Playback"));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  // The refusal comes before anything is stored, so no Replay with an interval of 0 is left as the
  // current one.
  EXPECT_EQ(bot.currentReplay, nullptr);
  EXPECT_NE(console.find("Playback: refused: the replay's frame interval is 0"), std::string::npos) << console;
}
