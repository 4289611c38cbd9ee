// `plot`: the held stretches per player and the picture drawn from them.
#include <regex>

#include "replay/replay.h"
#include "tool_fixture.h"
#include "tools/timeline_svg.h"

// Test failures show a stretch as {from, to[, open]}.
void PrintTo(const HeldSpan& span, std::ostream* out) {
  *out << "{" << span.from << ", " << span.to << (span.open ? ", open}" : "}");
}

namespace {

// playerFlag is true for player one and false for player two, so {10, false, true} is player one's
// release at frame 10.
struct Event {
  int32_t frame;
  bool pressed;
  bool playerFlag;
};

// Inputs are appended in the order listed, unsorted, so a row can hand over frames that run
// backwards. An empty list gives a replay with a header and no inputs.
Replay replayOf(std::initializer_list<Event> events) {
  Replay replay;
  replay.frameInterval = 1.0f / 60;
  replay.speed = 1;
  for (const Event& event : events) replay.inputs.push_back(makeInput(event.frame, event.pressed, event.playerFlag));
  return replay;
}

TEST(HeldSpans, FollowPressesAndReleasesOfOnePlayer) {
  struct Case {
    const char* what;
    Replay replay;
    std::vector<HeldSpan> playerOne;
  };
  // Each span is {from, to, open}. An open span ends at the last input of either player: with
  // player one pressing at 10 and player two at 40, player one's span is {10, 40, open}.
  const Case cases[] = {
      {"press and release", replayOf({{10, true, true}, {20, false, true}}), {{10, 20, false}}},
      {"the other player's inputs are not ours",
       replayOf({{10, true, false}, {15, true, true}, {20, false, false}, {30, false, true}}),
       {{15, 30, false}}},
      {"never released: held to the last input", replayOf({{10, true, true}, {40, true, false}}), {{10, 40, true}}},
      {"a second press while held changes nothing",
       replayOf({{10, true, true}, {12, true, true}, {20, false, true}}),
       {{10, 20, false}}},
      {"a release while not held changes nothing",
       replayOf({{5, false, true}, {10, true, true}, {20, false, true}}),
       {{10, 20, false}}},
      {"inputs out of order are taken in frame order",
       replayOf({{20, false, true}, {10, true, true}}),
       {{10, 20, false}}},
      {"press and release in one frame", replayOf({{10, true, true}, {10, false, true}}), {{10, 10, false}}},
      {"negative frames", replayOf({{-5, true, true}, {5, false, true}}), {{-5, 5, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(heldSpans(c.replay, true), c.playerOne) << c.what;
}

struct Bar {
  double x, y, width;
  std::string fill;
};

// The held bars of a timeline: its rects in the two bar colours.
std::vector<Bar> barsOf(const std::string& svg) {
  // The whole element must match, height included. The legend's swatches share these two colours,
  // and the bar counts in the tests hold only while the swatches do not match.
  static const std::regex rect(
      R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="26.0" fill="(#3070c0|#f0a040)"/>)re");
  std::vector<Bar> bars;
  // Bars come out in the order the SVG lists them, and the tests index them by that order.
  for (auto match = std::sregex_iterator(svg.begin(), svg.end(), rect); match != std::sregex_iterator(); ++match)
    bars.push_back({std::stod((*match)[1]), std::stod((*match)[2]), std::stod((*match)[3]), (*match)[4]});
  return bars;
}

TEST(TimelineSvg, DrawsEachStretchInItsPlayersRowToScaleUnderFrameTicks) {
  // Player one holds 0 to 100 and player two 150 to 200. The widths and the second bar's x are
  // checked against the first bar, so they hold at whatever scale the axis has.
  const std::string svg =
      timelineSvg(replayOf({{0, true, true}, {100, false, true}, {150, true, false}, {200, false, false}}), "A & <B>");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find(">A &amp; &lt;B&gt;</text>"), std::string::npos);
  const std::vector<Bar> bars = barsOf(svg);
  ASSERT_EQ(bars.size(), 2u) << svg;
  EXPECT_EQ(bars[0].y, 44.0);                                     // player one's row
  EXPECT_EQ(bars[1].y, 84.0);                                     // player two's row
  EXPECT_NEAR(bars[0].x, 110.0, 0.01);                            // frame 0 is the axis' left end
  EXPECT_NEAR(bars[0].width, 2 * bars[1].width, 0.02);            // 100 frames against 50
  EXPECT_NEAR(bars[1].x, bars[0].x + 1.5 * bars[0].width, 0.02);  // frame 150
  EXPECT_NE(svg.find(">0-100</text>"), std::string::npos);
  EXPECT_NE(svg.find(">150-200</text>"), std::string::npos);
  // A tick falls every 50 frames here. The angle bracket before the number keeps 50 from being
  // found inside 150.
  for (const char* tick : {">0</text>", ">50</text>", ">100</text>", ">150</text>", ">200</text>"})
    EXPECT_NE(svg.find(tick), std::string::npos) << tick;
}

// The title is the replay's name, which comes from a file name or a GDR file's level name: bytes
// that need not be UTF-8. An SVG is XML in UTF-8, which a reader refuses as a whole for one byte
// that is not UTF-8 or one control character.
TEST(TimelineSvg, TheTitleIsUtf8AndXmlWhateverBytesTheNameHolds) {
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  // A byte that belongs to no valid sequence gives one replacement mark of its own: E3 83 without
  // its third byte becomes two, the surrogate ED A0 80 three. U+FFFF is well-formed UTF-8 but no
  // XML character, so its three bytes become a single mark. 7F stays, as XML 1.0 allows it.
  const struct {
    const char* what;
    // In the control character row the b is a literal of its own, since a hex escape takes in
    // every hex digit after it and would swallow the b.
    std::string name;
    std::string shown;
  } rows[] = {
      {"letters of four scripts stay as they are", "ラン Téléchargements Кириллица 🎮",
       "ラン Téléchargements Кириллица 🎮"},
      {"a Latin-1 letter from a file name in a code page", "caf\xE9 run", "caf" + replacement + " run"},
      {"a sequence cut short at the end", "run \xE3\x83", "run " + replacement + replacement},
      {"a sequence cut short by a letter", "\xE3\x83x", replacement + replacement + "x"},
      {"an encoded surrogate", "a\xED\xA0\x80z", "a" + replacement + replacement + replacement + "z"},
      {"an overlong slash", "a\xC0\xAFz", "a" + replacement + replacement + "z"},
      {"a value past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"U+FFFF, which XML does not allow", "a\xEF\xBF\xBFz", "a" + replacement + "z"},
      {"control characters, which XML 1.0 does not allow", std::string("a\x01\x1F\x7F") + "b",
       "a" + replacement + replacement + "\x7F" + "b"},
      {"the markup characters are escaped", "<a & \"b\">", "&lt;a &amp; &quot;b&quot;&gt;"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string svg = timelineSvg(replayOf({{0, true, true}}), row.name);
    EXPECT_NE(svg.find("<text x=\"10\" y=\"22\" font-size=\"14\">" + row.shown + "</text>"), std::string::npos)
        << svg.substr(0, 400);
  }
}

TEST(TimelineSvg, AButtonStillHeldAtTheEndRunsToTheRightEdge) {
  // Player two's press at 100 is the last input, so a bar that stopped there would have no width.
  // It has to run on through the 3 % the axis adds after the end.
  const Replay replay = replayOf({{0, true, true}, {10, false, true}, {100, true, false}});
  const std::vector<Bar> bars = barsOf(timelineSvg(replay, ""));
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[1].fill, "#f0a040");
  EXPECT_NEAR(bars[1].x + bars[1].width, 110.0 + timelinePlotWidth(replay), 0.01);
}

TEST(TimelineSvg, IsAsWideAsTheReplayIsLongWithinBoundsAndCarriesALegend) {
  Replay positions = replayOf({{0, true, true}, {1, false, true}});
  // Frames 0 and 1 would give the narrowest picture, so the width expected below shows that x is
  // what counts in this mode: 8240 / 4 = 2060.
  positions.positionMode = true;
  positions.inputs[0].xPosition = 0.0f;
  positions.inputs[1].xPosition = 8000.0f;  // 8240 units with the 3 % after the end
  // The width is the length plus 3 %, kept between 600 and 4000: 200 frames give 206, raised to
  // 600, and a million give 1030000, cut to 4000.
  const struct {
    const char* what;
    Replay replay;
    double plotWidth;
  } rows[] = {
      {"a short replay gets the narrowest picture", replayOf({{0, true, true}, {200, false, true}}), 600},
      {"2000 frames at a pixel each, and 3 % after the end", replayOf({{0, true, true}, {2000, false, false}}), 2060},
      {"a million frames get the widest picture", replayOf({{0, true, true}, {1000000, false, true}}), 4000},
      {"a position replay at a pixel per 4 units of x", positions, 2060},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(timelinePlotWidth(row.replay), row.plotWidth);
    const std::string svg = timelineSvg(row.replay, "t");
    // 110 units lie left of the plot and 30 right of it, so 2060 makes 2200. The cast drops the
    // decimals that to_string would print for a double.
    const std::string width = std::to_string(static_cast<int>(110 + row.plotWidth + 30));
    EXPECT_NE(svg.find("width=\"" + width + "\" height="), std::string::npos) << svg.substr(0, 200);
    EXPECT_NE(svg.find("fill=\"#3070c0\"/>\n<text x=\"130.0\" y=\"164.0\">button held (press to release)</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("fill=\"#f0a040\"/>\n<text x=\"380.0\" y=\"164.0\">held to the end, never released</text>"),
              std::string::npos);
  }
}

// Half a million presses of one frame each, drawn as one rect apiece, would take tens of
// megabytes. The plot is at most 4000 wide, some 250 frames to a unit, so neighbouring stretches
// have to share shapes to stay under 20000 bytes.
TEST(TimelineSvg, AMillionShortPressesStillMakeAFewShapes) {
  Replay replay = replayOf({});
  for (int32_t frame = 0; frame < 1000000; frame += 2) {
    replay.inputs.push_back(makeInput(frame, true, true));
    replay.inputs.push_back(makeInput(frame + 1, false, true));
  }
  const std::string svg = timelineSvg(replay, "dense");
  EXPECT_LT(svg.size(), 20000u);
  EXPECT_NE(svg.find("fill=\"#3070c0\""), std::string::npos);
}

using PlotTest = ToolTest;

TEST_F(PlotTest, WritesSvgAndPngFiles) {
  Bytes bytes = header(1.0f / 60, 1);
  record(record(bytes, 10, '1', '1'), 50, '0', '1');
  writeFile("take.qfr", bytes);
  ASSERT_EQ(runTool({"plot", "take.qfr", "-o", "timeline.svg"}).status, 0);
  EXPECT_NE(readText("timeline.svg").find(">10-50</text>"), std::string::npos);

  const ToolRun run = runTool({"plot", "take.qfr", "-o", "timeline.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes png = readFile("timeline.png");
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // std::equal is given no end for the PNG and would read past a file shorter than the signature,
  // so the length is settled first.
  ASSERT_GE(png.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  // The exact list of files also fails on a temporary file left behind by either run.
  EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"take.qfr", "timeline.png", "timeline.svg"}));
}

}  // namespace
