#include "tools/timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/utf8_sequence.h"

namespace {

constexpr double plotLeft = 110;                 // px, left of the time axis; player labels sit before it
constexpr double plotRightMargin = 30;           // px, after the axis
constexpr double rowTop = 44;                    // px, top of player one's row
constexpr double rowPitch = 40;                  // px, from one row to the next
constexpr double rowHeight = 26;                 // px
constexpr double axisY = rowTop + 2 * rowPitch;  // px
constexpr double legendY = axisY + 40;           // px, the legend's line under the axis labels
constexpr double height = legendY + 22;          // px
// The axis is as long as the replay: a pixel per frame (per 4 units of x for a position
// replay), within bounds that keep a short replay readable and a long one a picture.
constexpr double narrowestPlot = 600, widestPlot = 4000;  // px
constexpr double pixelsPerFrame = 1, pixelsPerX = 0.25;

double timeOf(const Replay& replay, const Input& input) {
  return replay.positionMode ? static_cast<double>(input.xPosition) : static_cast<double>(input.frame);
}

struct Range {
  double low;
  double high;
};

// From 0 (or the earliest negative time) to a little after the latest time, so that a button
// still held at the end shows as a bar running off to the right; never empty.
Range timeRange(const Replay& replay) {
  Range range{0, 0};
  for (const Input& input : replay.inputs) {
    const double time = timeOf(replay, input);
    if (!std::isfinite(time)) continue;
    range.low = std::min(range.low, time);
    range.high = std::max(range.high, time);
  }
  if (range.high <= range.low) range.high = range.low + 1;
  range.high += (range.high - range.low) * 0.03;
  return range;
}

// 1, 2 or 5 times a power of ten, giving about eight ticks; whole frames at least.
double tickStep(const Range& range, bool wholeNumbers) {
  const double rough = (range.high - range.low) / 8;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power * 10;
  for (const double factor : {1.0, 2.0, 5.0})
    if (power * factor >= rough) {
      step = power * factor;
      break;
    }
  return wholeNumbers ? std::max(1.0, std::round(step)) : step;
}

// The text as XML character data in UTF-8: the markup characters escaped, and each byte that
// begins no valid UTF-8 sequence, and each character that XML does not allow (control characters
// other than tab, line feed and carriage return; U+FFFE and U+FFFF), shown as U+FFFD. The text is
// a replay's name, whose bytes come from a file name or another program's file: a reader refuses
// a whole SVG for one such byte.
std::string escapeXml(const std::string& text) {
  std::string escaped;
  for (size_t at = 0; at < text.size();) {
    uint32_t point;
    const size_t length = utf8SequenceAt(text, at, point);
    const bool allowed = length > 0 && (point >= 0x20 || point == '\t' || point == '\n' || point == '\r') &&
                         point != 0xFFFE && point != 0xFFFF;
    if (!allowed) {
      escaped += "\xEF\xBF\xBD";  // U+FFFD
      at += length > 0 ? length : 1;
      continue;
    }
    switch (text[at]) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped.append(text, at, length);
    }
    at += length;
  }
  return escaped;
}

void append(std::string& svg, const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  svg += text;
}

}  // namespace

std::vector<HeldSpan> heldSpans(const Replay& replay, bool playerFlag) {
  struct Event {
    double time;
    bool pressed;
  };
  std::vector<Event> events;
  double last = -INFINITY;  // the replay's last time, where a button never released stops
  for (const Input& input : replay.inputs) {
    const double time = timeOf(replay, input);
    if (!std::isfinite(time)) continue;
    last = std::max(last, time);
    if (input.playerFlag == playerFlag) events.push_back({time, input.pressed});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  std::vector<HeldSpan> spans;
  bool held = false;
  for (const Event& event : events) {
    if (event.pressed && !held) spans.push_back({event.time, event.time, true});
    if (!event.pressed && held) {
      spans.back().to = event.time;
      spans.back().open = false;
    }
    held = event.pressed;
  }
  if (held) spans.back().to = std::max(spans.back().from, last);
  return spans;
}

double timelinePlotWidth(const Replay& replay) {
  const Range range = timeRange(replay);
  const double wanted = (range.high - range.low) * (replay.positionMode ? pixelsPerX : pixelsPerFrame);
  return std::clamp(std::round(wanted), narrowestPlot, widestPlot);
}

std::string timelineSvg(const Replay& replay, const std::string& title) {
  const Range range = timeRange(replay);
  const double plotWidth = timelinePlotWidth(replay);
  const double width = plotLeft + plotWidth + plotRightMargin;
  const auto toPixel = [&](double time) {
    return plotLeft + (time - range.low) / (range.high - range.low) * plotWidth;
  };
  std::string svg;
  append(svg,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
         "font-family=\"sans-serif\" font-size=\"12\">\n",
         width, height, width, height);
  append(svg, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
  svg += "<text x=\"10\" y=\"22\" font-size=\"14\">" + escapeXml(title) + "</text>\n";

  for (int row = 0; row < 2; ++row) {  // a row per player, by its index: player one first
    const bool playerFlag = playerFlagOf(row);
    const double top = rowTop + row * rowPitch;
    append(svg, "<text x=\"10\" y=\"%.1f\">player %d</text>\n", top + rowHeight / 2 + 4, row + 1);
    append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#eeeeee\"/>\n", plotLeft, top,
           plotWidth, rowHeight);
    // Neighbouring stretches less than a pixel apart merge into one shape.
    double from = 0, to = 0;
    bool open = false, merged = false, pending = false;
    HeldSpan first{};
    const auto flush = [&] {
      if (!pending) return;
      append(svg, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n", from, top,
             std::max(1.0, to - from), rowHeight, open ? "#f0a040" : "#3070c0");
      // A lone stretch with room for it carries its press and release times.
      if (!merged && to - from >= 70)
        append(svg, "<text x=\"%.2f\" y=\"%.1f\" fill=\"white\">%.10g-%.10g%s</text>\n", from + 4,
               top + rowHeight / 2 + 4, first.from, first.to, open ? " (held)" : "");
    };
    for (const HeldSpan& span : heldSpans(replay, playerFlag)) {
      const double left = toPixel(span.from), right = span.open ? plotLeft + plotWidth : toPixel(span.to);
      if (pending && left - to < 1 && span.open == open) {
        to = std::max(to, right);
        merged = true;
        continue;
      }
      flush();
      from = left, to = right, open = span.open, merged = false, first = span, pending = true;
    }
    flush();
  }

  append(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n", plotLeft, axisY,
         plotLeft + plotWidth, axisY);
  const double step = tickStep(range, !replay.positionMode);
  for (double tick = std::ceil(range.low / step) * step; tick <= range.high + step * 1e-9; tick += step) {
    const double x = toPixel(tick);
    append(svg, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"black\"/>\n", x, axisY, x, axisY + 5);
    append(svg, "<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">%.10g</text>\n", x, axisY + 18, tick);
  }
  append(svg, "<text x=\"10\" y=\"%.1f\">%s</text>\n", axisY + 18, replay.positionMode ? "x position" : "frame");
  // The legend: what the two colours of bar mean.
  const struct {
    const char* colour;
    const char* meaning;
  } legend[] = {{"#3070c0", "button held (press to release)"}, {"#f0a040", "held to the end, never released"}};
  double x = plotLeft;
  for (const auto& entry : legend) {
    append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"14\" fill=\"%s\"/>\n", x, legendY - 11,
           entry.colour);
    append(svg, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", x + 20, legendY, entry.meaning);
    x += 250;
  }
  svg += "</svg>\n";
  return svg;
}
