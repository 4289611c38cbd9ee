#pragma once
// Where a render's files go: the replays folder's "renders" sub-folder. The video is encoded
// under a temporary name and moved to its final name only once the encoder has finished
// successfully, so a failed render never leaves a half-written file under the final name.
// Paths use '/', which both Windows and the encoder (a Windows or, under Wine, a Linux program)
// accept.
#include <optional>
#include <string>

constexpr const char* rendersFolder = "replays/renders";

struct RenderPaths {
  std::string video;     // the finished video, e.g. "replays/renders/run.mp4"
  std::string partial;   // what the encoder writes until it is done: "replays/renders/run.part.mp4"
  std::string clicks;    // the click track beside the video: "replays/renders/run.wav"
  std::string muxed;     // the video with its click track until done: "replays/renders/run.part-audio.mp4"
  std::string log;       // the encoder's messages: "replays/renders/run.log"
  std::string exitCode;  // where a wrapped encoder writes its exit status: "replays/renders/run.exit"
  std::string inputs;    // the inputs played, for the click track's tool: "replays/renders/run.part-inputs.qfr"
};

// From the name in the Render section, or the replay's name when that is empty. A name without
// an extension gets ".mp4". Nothing when the name is empty or not one plain file name.
std::optional<RenderPaths> renderPaths(const std::string& outputName, const std::string& replayName);
