#pragma once
// The render's click track is made out of this process, by the replay tool that ships beside the
// bot (`dava-replay clicks`): the same renderer a player runs, so the same track byte for byte,
// and none of the audio libraries inside the game. The inputs played reach it through a
// temporary frame replay: each input at the frame it was played in (a position replay's inputs
// carry theirs once played), at the level's frame rate.
#include <string>
#include <vector>

#include "replay/replay.h"

constexpr const char* clickToolName =
#ifdef _WIN32
    "dava-replay.exe";
#else
    "dava-replay";
#endif

// Writes the inputs as a frame replay of the level's rate; false and the reason when it cannot.
bool writePlayedInputs(const std::string& path, const std::vector<Input>& played, int levelRate, std::string& error);

// The tool's command line: the track of the inputs in `inputsPath` with the clickpack, at the
// level's rate, quietly (its messages are its errors).
std::string clickToolCommand(const std::string& tool, const std::string& inputsPath, const std::string& clickpack,
                             const std::string& trackPath, int levelRate);
