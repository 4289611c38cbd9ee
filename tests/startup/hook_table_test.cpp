// The hook table read row by row and held to the stand-in game's own picture of the game: the
// offsets at which its code (standin/game_code.S) puts each function and the exports of its
// libcocos2d.dll (standin/engine/cocos2d.def). The stand-in is made from what the game and its
// engine have, not from the bot's table, so a wrong row fails here instead of agreeing with
// itself. Then the creation of the table's hooks: every status checked, every failure named.
#include "startup/hook_table.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/fixed_step.h"
#include "core/handlers.h"
#include "hooking/hook_engine.h"
#include "host/engine_exports.h"
#include "overlay/hot_keys.h"
#include "platform/os_code.h"
#include "tests/hooking/emitted_code.h"
#include "tweaks/code_patches.h"

namespace {

// A row takes the handler only as the hooked function's own type: another signature, or the
// right one with another calling convention, does not compile.
template <typename Fn, typename Handler>
concept RowTakes = requires(GameFunction<Fn>& function, Handler handler) {
  hookRow(function, handler);
};
int cdeclOpenLevel(LevelLayer*, LevelInfo*) { return 0; }
static_assert(RowTakes<OpenLevelFn, decltype(&onOpenLevel)>);
static_assert(!RowTakes<OpenLevelFn, decltype(&onStepFrame)>, "a handler of another signature");
static_assert(!RowTakes<ButtonFn, decltype(&onStopLevel)>, "a handler of another signature");
static_assert(!RowTakes<OpenLevelFn, decltype(&cdeclOpenLevel)>, "a handler of another calling convention");

std::string readSource(const std::string& path) {
  std::ifstream file(std::string(DAVA_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stand-in's functions by the game's name: each `at 0xOFFSET` of game_code.S that is
// followed by the label `_codeName` of the function placed there (pressButton: _codePressButton).
std::map<std::string, uint32_t> standInOffsets() {
  const std::string code = readSource("standin/game_code.S");
  const std::regex placed(R"(\n\s*at (0x[0-9A-Fa-f]+)\s*\n\s*\.globl _code(\w+)\s*\n)");
  std::map<std::string, uint32_t> offsets;
  for (std::sregex_iterator at(code.begin(), code.end(), placed), end; at != end; ++at) {
    std::string name = (*at)[2];
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    offsets[name] = static_cast<uint32_t>(std::stoul((*at)[1], nullptr, 16));
  }
  return offsets;
}

// The decorated names that the stand-in's libcocos2d.dll exports ("name"=function in its .def).
std::set<std::string> standInExports() {
  const std::string definitions = readSource("standin/engine/cocos2d.def");
  const std::regex exported(R"re(\n\s*"([^"]+)"=)re");
  std::set<std::string> names;
  for (std::sregex_iterator name(definitions.begin(), definitions.end(), exported), end; name != end; ++name)
    names.insert((*name)[1]);
  return names;
}

std::vector<HookRow> allRows() {
  std::vector<HookRow> rows;
  for (const std::span<const HookRow> table : {gameHooks(), afterOverlayHooks()})
    rows.insert(rows.end(), table.begin(), table.end());
  return rows;
}

TEST(HookTable, EveryRowIsAFunctionOfTheStandInGameAtItsOffsetOrAnExportOfItsEngine) {
  const std::map<std::string, uint32_t> offsets = standInOffsets();
  const std::set<std::string> exports = standInExports();
  ASSERT_FALSE(offsets.empty()) << "no function found in standin/game_code.S";
  ASSERT_FALSE(exports.empty()) << "no export found in standin/engine/cocos2d.def";
  std::set<std::string> names;
  std::set<const void*> handlers, places;
  for (const HookRow& row : allRows()) {
    const GamePlace& place = *row.place;
    SCOPED_TRACE(place.name);
    EXPECT_TRUE(names.insert(place.name).second) << "hooked twice";
    EXPECT_NE(row.handler, nullptr);
    EXPECT_TRUE(handlers.insert(row.handler).second) << "a handler of another row";
    EXPECT_TRUE(places.insert(row.real).second) << "the trampoline place of another row";
    if (place.exportName) {
      EXPECT_EQ(place.offset, 0u) << "an export and an offset";
      EXPECT_EQ(exports.count(place.exportName), 1u) << place.exportName << " is no export of the engine";
    } else {
      const auto found = offsets.find(place.name);
      ASSERT_NE(found, offsets.end()) << "the stand-in game has no function of this name";
      EXPECT_EQ(place.offset, found->second)
          << std::hex << "at 0x" << place.offset << " instead of 0x" << found->second;
    }
  }
}

TEST(HookTable, DeathEffectIsHookedAfterTheOverlayLikeTheOthers) {
  ASSERT_EQ(afterOverlayHooks().size(), 1u);
  const HookRow& row = afterOverlayHooks()[0];
  EXPECT_EQ(row.place, &gameDeathEffect.place);
  EXPECT_EQ(row.handler, reinterpret_cast<void*>(deathEffectHook));
  EXPECT_EQ(row.real, reinterpret_cast<void**>(&gameDeathEffect.real));
}

// push ebp; mov ebp, esp; sub esp, 8; mov esp, ebp; pop ebp; ret
constexpr std::initializer_list<uint8_t> prologue = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x8B, 0xE5, 0x5D, 0xC3};
constexpr size_t imageSize = 0x210000;

// An image of the game's code with a function at every offset of the table, and a
// libcocos2d.dll whose exports lead to functions of their own.
class CreateHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    image = static_cast<uint8_t*>(
        mmap(nullptr, imageSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(image, MAP_FAILED);
    std::memset(image, 0xCC, imageSize);
    for (const HookRow& row : allRows())
      if (!row.place->exportName) std::memcpy(image + row.place->offset, prologue.begin(), prologue.size());
    ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  }
  void TearDown() override {
    EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
    for (const HookRow& row : allRows()) *row.real = nullptr;
    osClearModules();
    osSetMainModuleBase(0);
    munmap(image, imageSize);
  }

  void loadGame() { osSetMainModuleBase(reinterpret_cast<uintptr_t>(image)); }
  void loadEngine(bool withExports) {
    osRegisterModule(engineModuleName, &engineHandle);
    if (!withExports) return;
    for (const HookRow& row : allRows())
      if (row.place->exportName) osRegisterSymbol(&engineHandle, row.place->exportName, engineCode.emit(prologue));
  }
  // createHooks over the whole table: how many failed, and the console lines.
  int createAll(std::string& console) {
    ::testing::internal::CaptureStdout();
    const int failed = createHooks(gameHooks()) + createHooks(afterOverlayHooks());
    console = ::testing::internal::GetCapturedStdout();
    return failed;
  }

  uint8_t* image = nullptr;
  int engineHandle = 0;
  EmittedCode engineCode;
};

TEST_F(CreateHooks, EveryRowOfTheKnownBuildIsHookedQuietly) {
  loadGame();
  loadEngine(true);
  std::string console;
  EXPECT_EQ(createAll(console), 0);
  EXPECT_EQ(console, "");
  for (const HookRow& row : allRows()) EXPECT_NE(*row.real, nullptr) << row.place->name;
  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  EXPECT_EQ(image[gamePressButton.place.offset], 0xE9) << "the hooks were made where the table says";
}

TEST_F(CreateHooks, AFunctionThatCannotBeHookedIsNamedWithWhyAndLeftWithAnEmptyPlace) {
  struct Case {
    const char* what;
    bool game;              // the game module is there
    bool engine;            // libcocos2d.dll is loaded
    bool exports;           // and exports the hooked functions
    const char* why;        // the reason each line gives
    bool engineRows;        // the lines are the export rows' (else the offset rows')
    const char* unmovable;  // a function whose first instructions cannot be moved, or none
  };
  const Case cases[] = {
      {"no game module", false, true, true, "there is no game module", false, nullptr},
      {"no engine", true, false, false, "libcocos2d.dll is not loaded", true, nullptr},
      {"an engine without the exports", true, true, false, "libcocos2d.dll does not export it", true, nullptr},
      {"code that cannot be moved", true, true, true, "its first instructions cannot be moved", false, "leaveLevel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.game) loadGame();
    if (c.engine) loadEngine(c.exports);
    if (c.unmovable) std::memcpy(image + gameLeaveLevel.place.offset, "\x33\xC0\xC3", 3);  // xor eax, eax; ret
    std::string console;
    const int failed = createAll(console);

    std::string expected;
    int expectedFailures = 0;
    for (const HookRow& row : allRows()) {
      const bool fails = c.unmovable ? std::strcmp(row.place->name, c.unmovable) == 0
                                     : (row.place->exportName != nullptr) == c.engineRows;
      if (fails) {
        expected += std::string("Dava: ") + row.place->name + " could not be hooked: " + c.why + "\n";
        ++expectedFailures;
        EXPECT_EQ(*row.real, nullptr) << row.place->name << ": an unhooked function keeps an empty place";
      } else {
        EXPECT_NE(*row.real, nullptr) << row.place->name;
      }
    }
    EXPECT_EQ(failed, expectedFailures);
    EXPECT_EQ(console, expected);
  }
}

}  // namespace
