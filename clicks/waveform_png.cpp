/*
 * Builds the picture in two stages. makeWaveform sizes the columns from the track's length, then
 * addToWaveform folds frames into each column's lowest and highest value as they arrive, so the
 * samples themselves need not be kept. waveformPng later paints grid, envelope, marks, legend and
 * axis onto an RGB canvas, later layers covering earlier ones, and encodePng packs the pixels.
 * Grid lines and axis labels share gridStep and columnOfSecond, which keeps each label on its
 * line.
 */
#include "clicks/waveform_png.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clicks/pixel_font.h"

namespace {

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour background{22, 24, 30}, gridColour{44, 48, 58}, axisColour{70, 76, 90}, waveColour{150, 190, 235},
    textColour{205, 210, 220}, markColour{160, 166, 178};
constexpr Colour playerColours[2] = {{255, 168, 60}, {90, 215, 140}};

constexpr int labelGap = 5;  // from a label's tick to its text

// Rounds down, so neighbouring columns meet without gap or overlap: 10 frames over 4 columns start
// at 0, 2, 5 and 7, and column 4 gives the end, 10.
int64_t columnStart(const Waveform& waveform, int column) { return waveform.trackFrames * column / waveform.width; }

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  // Pixels outside the picture are dropped here, so the shapes and text built on this need no
  // clipping of their own.
  void set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  // The bottom row is excluded, and a bottom at or above the top draws nothing.
  void column(int x, int top, int bottom, Colour c) {
    for (int y = top; y < bottom; ++y) set(x, y, c);
  }
  void box(int left, int top, int right, int bottom, Colour c) {
    for (int x = left; x < right; ++x) column(x, top, bottom, c);
  }
  // `text` in the pixel font with its top left corner at (x, y); returns the x after it.
  int text(int x, int y, const std::string& text, Colour c) {
    for (char character : text) {
      // A character without a glyph draws nothing but still takes up its advance. In a row's bits
      // the highest of the glyphWidth bits is the leftmost pixel.
      if (const uint8_t* rows = glyphRows(character))
        for (int row = 0; row < glyphHeight; ++row)
          for (int bit = 0; bit < glyphWidth; ++bit)
            if (rows[row] & (1 << (glyphWidth - 1 - bit)))
              box(x + bit * textScale, y + row * textScale, x + (bit + 1) * textScale, y + (row + 1) * textScale, c);
      x += glyphAdvance * textScale;
    }
    return x;
  }
};

void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  // PNG's length field counts the data alone, while the checksum covers the type and the data,
  // hence the remembered typeAt.
  appendBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(4 + data.size()));
  appendBigEndian(png, static_cast<uint32_t>(crc));
}

double trackSeconds(const Waveform& waveform) {
  return static_cast<double>(waveform.trackFrames) / waveform.sampleRate;
}

// Seconds between grid lines: the first of these steps that leaves at least 60 pixels between them.
double gridStep(const Waveform& waveform) {
  // For 90 seconds over 1600 pixels, a step of 1 needs 90 x 60 = 5400 pixels and fails; 5 needs 18
  // x 60 = 1080 and is taken.
  for (double step : {0.1, 0.5, 1.0, 5.0, 10.0, 30.0, 60.0, 300.0, 600.0, 1800.0})
    if (trackSeconds(waveform) / step * 60 <= waveform.width) return step;
  return 3600.0;
}

int columnOfSecond(const Waveform& waveform, double seconds) {
  return static_cast<int>(seconds * waveform.sampleRate * waveform.width / static_cast<double>(waveform.trackFrames));
}

// The form depends on the step and the whole track's length, not on the time itself, so one axis
// has one style: on a 90 second track, 5 seconds reads "0:05".
std::string timeText(double seconds, double step, double length) {
  char text[32];
  const long long whole = std::llround(seconds);
  if (step < 1)
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  else if (length < 60)
    std::snprintf(text, sizeof text, "%lld s", whole);
  else if (length < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// The legend, left to right: each player's colour and name, then the two marks and what they are.
void drawLegend(Canvas& canvas) {
  const int top = (legendHeight - glyphHeight * textScale) / 2, bottom = top + glyphHeight * textScale;
  int x = 8;
  for (int player = 0; player < 2; ++player) {
    canvas.box(x, top, x + 14, bottom, playerColours[player]);
    x = canvas.text(x + 20, top, player == 0 ? "player 1" : "player 2", textColour) + 18;
  }
  canvas.box(x, top, x + 3, bottom, markColour);
  x = canvas.text(x + 9, top, "press", textColour) + 18;
  canvas.box(x, top, x + 3, top + (bottom - top) / 2, markColour);  // as player one's marks hang
  canvas.text(x + 9, top, "release", textColour);
}

}  // namespace

std::vector<AxisLabel> timeAxisLabels(const Waveform& waveform) {
  const double step = gridStep(waveform), length = trackSeconds(waveform);
  // Every how many grid lines a label fits: the widest label, and a gap before the next line.
  int widest = 0;
  // Measures the text of every grid line, since later times can be longer than the first ones.
  for (int line = 0; line * step < length; ++line)
    widest = std::max(widest, labelGap + textWidth(timeText(line * step, step, length), textScale) + 12);
  const double spacing = step * waveform.width / length;
  int every = 1;
  while (every * spacing < widest) every = every == 1 ? 2 : every == 2 ? 5 : every * 2;
  std::vector<AxisLabel> labels;
  for (int line = 0; line * step < length; line += every) {
    AxisLabel label{columnOfSecond(waveform, line * step), timeText(line * step, step, length)};
    if (label.x + labelGap + textWidth(label.text, textScale) > waveform.width - 2) break;  // off the picture
    labels.push_back(std::move(label));
  }
  return labels;
}

Waveform makeWaveform(int64_t trackFrames, int sampleRate, int width, int height) {
  Waveform waveform;
  waveform.width = width;
  waveform.height = height;
  // At least one frame, because the length is a divisor when times and marks are turned into
  // columns.
  waveform.trackFrames = std::max<int64_t>(trackFrames, 1);
  waveform.sampleRate = sampleRate;
  // Starting both at zero makes each column's range include the middle line, and a column that
  // receives no frame shows as silence.
  waveform.low.assign(width, 0.0f);
  waveform.high.assign(width, 0.0f);
  waveform.columnFramesLeft = columnStart(waveform, 1);
  return waveform;
}

void addToWaveform(Waveform& waveform, const float* stereo, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    // Columns can be zero frames wide when the track is shorter than the picture.
    while (waveform.columnFramesLeft <= 0 && waveform.column + 1 < waveform.width) {
      // Three frames over 10 columns: column 3 is the first with a frame in it, so the first frame
      // skips columns 0 to 2, and the next two land in 6 and 9. The width check keeps surplus
      // frames in the last column instead of running past the arrays.
      ++waveform.column;
      waveform.columnFramesLeft = columnStart(waveform, waveform.column + 1) - columnStart(waveform, waveform.column);
    }
    const float value = (stereo[2 * n] + stereo[2 * n + 1]) * 0.5f;
    float& low = waveform.low[waveform.column];
    float& high = waveform.high[waveform.column];
    low = std::min(low, value);
    high = std::max(high, value);
    --waveform.columnFramesLeft;
  }
}

std::vector<uint8_t> waveformPng(const Waveform& waveform) {
  Canvas canvas{waveform.width, waveform.height, {}};
  canvas.rgb.resize(3 * static_cast<size_t>(canvas.width) * canvas.height);
  canvas.box(0, 0, canvas.width, canvas.height, background);

  const int laneOneTop = legendHeight, waveTop = laneOneTop + laneHeight;
  // At the default height of 410, the envelope lies between rows 52 and 356 with its middle at
  // 204, and the axis starts at 384.
  const int axisTop = canvas.height - axisHeight, laneTwoTop = axisTop - laneHeight, waveBottom = laneTwoTop;
  const double framesPerPixel = static_cast<double>(waveform.trackFrames) / canvas.width;
  const double step = gridStep(waveform);
  // Starts one step in, so no grid line is drawn at time zero.
  for (double t = step; t * waveform.sampleRate < waveform.trackFrames; t += step)
    canvas.column(columnOfSecond(waveform, t), laneOneTop, axisTop, gridColour);
  const int middle = (waveTop + waveBottom) / 2;
  const double halfHeight = (waveBottom - waveTop) / 2.0;
  for (int x = 0; x < canvas.width; ++x) canvas.set(x, middle, axisColour);
  for (int x = 0; x < canvas.width; ++x) {
    // Rows count downwards, so the high value gives the top. Clamping keeps samples beyond full
    // scale from spilling far into the lanes.
    const int top = middle - static_cast<int>(std::lround(std::clamp(waveform.high[x], -1.0f, 1.0f) * halfHeight));
    const int bottom = middle - static_cast<int>(std::lround(std::clamp(waveform.low[x], -1.0f, 1.0f) * halfHeight));
    // The extra row makes a silent column, where top equals bottom, one pixel tall.
    canvas.column(x, top, bottom + 1, waveColour);
  }
  for (const WaveformMark& mark : waveform.marks) {
    // A mark may lie before the track's start or past its end; such marks are left out.
    if (mark.frame < 0 || mark.frame >= waveform.trackFrames) continue;
    const int x = static_cast<int>(static_cast<double>(mark.frame) / framesPerPixel);
    const int length = mark.press ? laneHeight - 4 : (laneHeight - 4) / 2;
    // The mask keeps the index inside the two-colour table.
    const Colour colour = playerColours[mark.player & 1];
    // Player one's marks hang from the top of the lane and player two's stand on the axis side, so
    // the shorter release marks leave their gap towards the envelope.
    if (mark.player == 0)
      canvas.column(x, laneOneTop + 2, laneOneTop + 2 + length, colour);
    else
      canvas.column(x, axisTop - 2 - length, axisTop - 2, colour);
  }

  drawLegend(canvas);
  for (int x = 0; x < canvas.width; ++x) canvas.set(x, axisTop, axisColour);
  for (const AxisLabel& label : timeAxisLabels(waveform)) {
    canvas.column(label.x, axisTop, axisTop + axisHeight - 2, axisColour);
    canvas.text(label.x + labelGap, axisTop + 8, label.text, textColour);
  }
  return encodePng(canvas.width, canvas.height, canvas.rgb);
}

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  // Each row starts with its filter type: 0, none.
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  std::vector<uint8_t> raw;
  // One byte more than the pixels for each row's filter type.
  raw.reserve((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
  }
  // packedSize goes in as the room available and comes back as the bytes used, so the buffer is
  // cut to it before it becomes a chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(width));
  appendBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return png;
}
