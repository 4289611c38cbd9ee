#pragma once
// A 16-bit stereo FLAC stream written by libFLAC itself into an open file: through libsndfile the
// same encoding took a third longer (its conversions and small pieces), and FLAC is the slow part
// of a render. Compression level 1 of 0 to 8: some three times as fast as the usual 5, for a file
// a few per cent larger.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

struct FlacStream;

// Starts the stream at the file's start; null with the reason when libFLAC cannot.
FlacStream* openFlacStream(std::filebuf& file, int sampleRate, std::string& reason);
// `frames` stereo frames of interleaved 16-bit values. False with the reason.
bool writeFlacFrames(FlacStream& stream, const int32_t* values, size_t frames, std::string& reason);
// Finishes the stream (the header's length and checksum written back at the file's start) and
// frees it. False with the reason.
bool closeFlacStream(FlacStream* stream, std::string& reason);
