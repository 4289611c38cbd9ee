#include "clicks/waveform_png.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour background{22, 24, 30}, gridColour{44, 48, 58}, axisColour{70, 76, 90}, waveColour{150, 190, 235};
constexpr Colour playerColours[2] = {{255, 168, 60}, {90, 215, 140}};
constexpr int laneHeight = 28;

int64_t columnStart(const Waveform& waveform, int column) { return waveform.trackFrames * column / waveform.width; }

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  void set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  void column(int x, int top, int bottom, Colour c) {
    for (int y = top; y < bottom; ++y) set(x, y, c);
  }
};

void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  appendBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(4 + data.size()));
  appendBigEndian(png, static_cast<uint32_t>(crc));
}

// Seconds between grid lines: the first of these steps that leaves at least 60 pixels between them.
double gridStep(const Waveform& waveform) {
  const double seconds = static_cast<double>(waveform.trackFrames) / waveform.sampleRate;
  for (double step : {0.1, 0.5, 1.0, 5.0, 10.0, 30.0, 60.0, 300.0, 600.0, 1800.0})
    if (seconds / step * 60 <= waveform.width) return step;
  return 3600.0;
}

}  // namespace

Waveform makeWaveform(int64_t trackFrames, int sampleRate, int width, int height) {
  Waveform waveform;
  waveform.width = width;
  waveform.height = height;
  waveform.trackFrames = std::max<int64_t>(trackFrames, 1);
  waveform.sampleRate = sampleRate;
  waveform.low.assign(width, 0.0f);
  waveform.high.assign(width, 0.0f);
  waveform.columnFramesLeft = columnStart(waveform, 1);
  return waveform;
}

void addToWaveform(Waveform& waveform, const float* stereo, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    // Columns can be zero frames wide when the track is shorter than the picture.
    while (waveform.columnFramesLeft <= 0 && waveform.column + 1 < waveform.width) {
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
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) canvas.set(x, y, background);

  const int waveTop = laneHeight, waveBottom = canvas.height - laneHeight;
  const double framesPerPixel = static_cast<double>(waveform.trackFrames) / canvas.width;
  const double step = gridStep(waveform);
  for (double t = step; t * waveform.sampleRate < waveform.trackFrames; t += step)
    canvas.column(static_cast<int>(t * waveform.sampleRate / framesPerPixel), 0, canvas.height, gridColour);
  const int middle = (waveTop + waveBottom) / 2;
  const double halfHeight = (waveBottom - waveTop) / 2.0;
  for (int x = 0; x < canvas.width; ++x) canvas.set(x, middle, axisColour);
  for (int x = 0; x < canvas.width; ++x) {
    const int top = middle - static_cast<int>(std::lround(std::clamp(waveform.high[x], -1.0f, 1.0f) * halfHeight));
    const int bottom = middle - static_cast<int>(std::lround(std::clamp(waveform.low[x], -1.0f, 1.0f) * halfHeight));
    canvas.column(x, top, bottom + 1, waveColour);
  }
  for (const WaveformMark& mark : waveform.marks) {
    if (mark.frame < 0 || mark.frame >= waveform.trackFrames) continue;
    const int x = static_cast<int>(static_cast<double>(mark.frame) / framesPerPixel);
    const int length = mark.press ? laneHeight - 4 : (laneHeight - 4) / 2;
    const Colour colour = playerColours[mark.player & 1];
    if (mark.player == 0)
      canvas.column(x, 2, 2 + length, colour);
    else
      canvas.column(x, canvas.height - 2 - length, canvas.height - 2, colour);
  }
  return encodePng(canvas.width, canvas.height, canvas.rgb);
}

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  // Each row starts with its filter type: 0, none.
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
  }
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
