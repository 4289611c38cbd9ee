#pragma once
// The sample rate of a WAV file, read from its header (the RIFF "fmt " chunk) alone, for a
// position that the game gives in samples of its music. Other formats would need their codecs,
// which the bot does not carry; their rate is not known.
#include <cstddef>
#include <cstdint>
#include <string>

// The rate in the first `size` bytes of a file, or 0 with the reason.
uint32_t waveRateOf(const uint8_t* bytes, size_t size, std::string& why);
// The same, read from the start of the file at the UTF-8 `path`.
uint32_t waveFileRate(const std::string& path, std::string& why);
