#pragma once
// Writing the rendered track through libsndfile, whole or not at all: frames go to a temporary
// file beside the output (OUT.<process id>.part, platform/os_replace.h), which replaces the output
// only once it was completely written. A thread
// of the track's own writes each block while the next one is mixed, and FLAC is encoded on threads
// of its own besides (clicks/flac_stream.h): encoding took longer than all the rest of a render.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os_replace.h"

enum class TrackEncoding { Pcm16, Float32 };

struct TrackWriter;

struct TrackFile {
  std::string path;                      // the output
  OsReplacement* replacement = nullptr;  // its replace, whose temporary file is written first
  TrackWriter* writer = nullptr;         // the temporary file and the thread that writes it, while open
};

// The output format from the name's extension, .wav or .flac (without regard to case); false with
// a message for any other name, or for float samples in FLAC, which holds whole numbers only.
bool checkTrackPath(const std::string& path, TrackEncoding encoding, std::string& error);

// Whether the path names a FLAC file (else a WAV).
bool isFlacPath(const std::string& path);

// `frames`: the length the track will have, which picks WAV or, past 4 GiB, RF64. The replace
// first removes the temporary files of the output that processes which `running` says have ended
// left behind (renders that were killed).
bool openTrackFile(const std::string& path, int sampleRate, TrackEncoding encoding, int64_t frames, TrackFile& track,
                   std::string& error, ProcessRunning running = osProcessIsRunning);
// Hands over `frames` stereo frames, interleaved, full scale +-1, to be written after those handed
// over before; waits while the block before it is still being written. False with the reason when
// an earlier block could not be written. For 16-bit files each value becomes round(value x 32767),
// clipped, the same for WAV and FLAC.
bool writeTrackFrames(TrackFile& track, const float* frames, size_t count, std::string& error);
// Writes what is still handed over and closes the temporary file; it is not yet in place.
bool closeTrackFile(TrackFile& track, std::string& error);
// Moves the closed temporary file over the output.
bool placeTrackFile(TrackFile& track, std::string& error);
// Removes the temporary file (after a failure); the output is left as it was.
void abandonTrackFile(TrackFile& track);
