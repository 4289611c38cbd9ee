#pragma once
// A 16-bit stereo FLAC stream written into an open file, encoded on several threads at once.
// libFLAC encodes a stream on one thread, and encoding is the slowest part of a render: so the
// track is cut into segments of whole FLAC blocks, each encoded by an encoder of its own on one of
// the threads, and their frames are written in order with each frame's number set to its place in
// the whole stream (an encoder counts its frames from 0), the header CRC-8 and frame CRC-16 made
// again to match. The stream header is written last, with the lengths and sizes of the whole; its
// MD5 of the audio is left 0, which the format reads as "not computed" (an MD5 runs through the
// audio in order, on one thread). Compression level 1 of 0 to 8: some three times as fast as the
// usual 5, for a file a few per cent larger.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

struct FlacStream;

constexpr int flacBlockFrames = 1152;  // of level 1; a FLAC frame holds one block
constexpr int flacSegmentBlocks = 57;  // a segment: some 1.4 s at 48 kHz
constexpr int flacThreads = 2;         // that encode

// Starts the stream at the file's start; null with the reason when it cannot.
FlacStream* openFlacStream(std::filebuf& file, int sampleRate, std::string& reason);
// Adds `frames` stereo frames of interleaved 16-bit values, to be encoded once a segment is whole.
// False with the reason when an earlier segment could not be encoded or written.
bool writeFlacFrames(FlacStream& stream, const int32_t* values, size_t frames, std::string& reason);
// Encodes and writes what is left, writes the stream header and frees the stream; false with the
// reason. With `keep` false it only stops the threads and frees it (after a failure elsewhere).
bool closeFlacStream(FlacStream* stream, bool keep, std::string& reason);
