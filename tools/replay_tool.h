#pragma once
// The dava-replay command line: `info`, `dump`, `convert` and `plot`.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/replay_format.h"

// Runs the tool on its arguments (without the program name), writing results to `out` and
// warnings and errors to `err`. Returns the exit status: 0 on success, 1 when the input or
// output could not be handled (with one "dava-replay: error: ..." line), 2 for bad arguments.
int runReplayTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// plot FILE -o OUT: writes the timeline as SVG, or as PNG through ImageMagick's convert.
void plotReplayFile(const std::string& inPath, const std::string& outPath,
                    std::optional<ReplayFormat> format = std::nullopt);
