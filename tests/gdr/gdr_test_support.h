#pragma once
// What the GDR tests share: bytes from text, writing into memory, reading that must fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdr/gdr_codecs.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The file `writeGdr` makes, and its warnings.
struct Written {
  Bytes bytes;
  GdrWarnings warnings;
};
Written written(const GdrReplay& gdr, GdrFormat format);

inline GdrReplay read(const Bytes& bytes, GdrFormat format) { return readGdr(bytes.data(), bytes.size(), format); }

// The message readGdr throws for the bytes, or "read" when it reads them.
std::string readError(const Bytes& bytes, GdrFormat format);

// A Replay of the bot's own with a 1/60 s step and the given inputs.
Replay frameReplay(std::vector<Input> inputs, float frameInterval = 1.0f / 60, float speed = 1.0f);
