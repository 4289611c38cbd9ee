// The sample rate of the level's music from its WAV header, for positions the game gives in
// samples: headers as writers make them, and what is no WAV header at all.
#include "time/wave_rate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as RIFF numbers are stored: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}
void putChunk(Bytes& bytes, const char* id, const Bytes& body) {
  // Copies exactly four characters, so an id needs its padding space, as in "fmt ".
  bytes.insert(bytes.end(), id, id + 4);
  put32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  // The pad byte is not counted in the length written above: a body of 5 bytes says 5 but takes 6,
  // and the next chunk starts on an even offset.
  if (body.size() % 2) bytes.push_back(0);
}
Bytes fmtBody(uint32_t rate) {
  Bytes body = {1, 0, 2, 0};  // PCM, two channels
  put32(body, rate);
  // Bytes per second: two channels of 16 bits make 4 bytes a frame.
  put32(body, rate * 4);
  body.insert(body.end(), {4, 0, 16, 0});
  return body;
}
Bytes wave(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  // The RIFF length stays 0, so the cases that expect a rate also require that it be found without
  // that field.
  Bytes bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [id, body] : chunks) putChunk(bytes, id, body);
  return bytes;
}

struct Case {
  const char* name;
  Bytes bytes;
  uint32_t rate;       // 0: none, and `why` holds the reason's words
  const char* reason;  // part of the reason when there is no rate
};

TEST(WaveRate, TheRateComesFromTheFmtChunkWhereverItStands) {
  const Case cases[] = {
      {"a plain header", wave({{"fmt ", fmtBody(44100)}, {"data", Bytes(8)}}), 44100, ""},
      {"after a chunk of odd length, padded", wave({{"LIST", Bytes(5, 'x')}, {"fmt ", fmtBody(22050)}}), 22050, ""},
      {"an MP3 file", Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "not a WAV file"},
      {"RIFF of another kind",
       [] {
         Bytes bytes = wave({{"fmt ", fmtBody(8000)}});
         bytes[8] = 'A';
         return bytes;
       }(),
       0, "not a WAV file"},
      {"no fmt chunk", wave({{"data", Bytes(16)}}), 0, "gives no sample rate"},
      {"an fmt chunk cut short",
       [] {
         Bytes bytes = wave({{"fmt ", fmtBody(48000)}});
         // Of 12 + 8 + 16 = 36 bytes 22 remain: the chunk still claims 16 bytes, but its body ends
         // after 2, before the rate at offset 24.
         bytes.resize(bytes.size() - 14);
         return bytes;
       }(),
       0, "gives no sample rate"},
      {"a rate of 0", wave({{"fmt ", fmtBody(0)}}), 0, "gives no sample rate"},
      {"a chunk length past the end",
       [] {
         Bytes bytes = wave({{"LIST", Bytes(2)}});
         // Bytes 16 to 19 are the first chunk's length, after the 12-byte header and the id. At
         // 0xFFFFFFFF, adding it to the body's offset 20 in 32 bits would wrap to 19.
         bytes[16] = 0xFF;
         bytes[17] = 0xFF;
         bytes[18] = 0xFF;
         bytes[19] = 0xFF;
         return bytes;
       }(),
       0, "gives no sample rate"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(waveRateOf(c.bytes.data(), c.bytes.size(), why), c.rate) << c.name;
    // The text in `why` is checked only where no rate is expected.
    if (c.rate == 0) {
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
  }
}

TEST(WaveRate, AFileThatIsNotThereHasNoRate) {
  std::string why;
  EXPECT_EQ(waveFileRate("no such folder/song.wav", why), 0u);
  // Compares the whole message, where the table above looks for a part, so any rewording has to be
  // made here too.
  EXPECT_EQ(why, "it cannot be opened");
}

}  // namespace
