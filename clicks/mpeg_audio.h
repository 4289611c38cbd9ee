#pragma once
// MPEG audio (MP3 and its layers I and II), decoded with libmpg123 itself rather than through
// libsndfile, so that the decoder can be told to keep quiet: libmpg123 otherwise prints notes on
// damaged or non-MPEG data to standard error, into the terminal or the game's console.
#include <cstdint>
#include <fstream>
#include <string>

#include "clicks/sample_audio.h"

// Whether the file starts as libsndfile would take for MPEG audio: a frame header, or ID3v2 tags
// followed by one. Leaves the file at its start.
bool looksLikeMpegAudio(std::filebuf& file);

// Decodes the file from its start; at most `maxValues` samples. False with the reason.
bool decodeMpegAudio(std::filebuf& file, int64_t maxValues, DecodedAudio& audio, std::string& reason);
