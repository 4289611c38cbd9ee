/*
 * Hands the played inputs to an outside tool: writePlayedInputs encodes them as a replay file, and
 * clickToolCommand builds the command line that reads that file, so the file must be written
 * before the command runs.
 */
#include "render/click_tool.h"

#include "platform/command_line.h"
#include "platform/os_files.h"
#include "replay/replay_codec.h"

bool writePlayedInputs(const std::string& path, const std::vector<Input>& played, int levelRate, std::string& error) {
  Replay replay;
  replay.inputs = played;
  replay.frameInterval = rateStep(static_cast<float>(levelRate));
  replay.speed = 1.0f;
  const std::vector<uint8_t> bytes = encodeFrameReplay(replay);
  std::string why;
  if (osReplaceFile(path.c_str(), bytes.data(), bytes.size(), &why)) return true;
  error = "cannot write the inputs played to " + path + ": " + why;
  return false;
}

std::string clickToolCommand(const std::string& tool, const std::string& inputsPath, const std::string& clickpack,
                             const std::string& trackPath, int levelRate) {
  // The paths are quoted so that each stays one argument even with spaces in it.
  return quotedArgument(tool) + " clicks " + quotedArgument(inputsPath) + " " + quotedArgument(clickpack) + " " +
         quotedArgument(trackPath) + " --fps " + std::to_string(levelRate) + " --quiet";
}
