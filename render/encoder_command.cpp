/*
 * Fills in the user's command template in one pass from left to right: plain text is copied, and
 * each {name} is replaced by its value. Values are put in as they are, with no quoting added, so
 * quotes around a path have to stand in the template.
 */
#include "render/encoder_command.h"

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

bool usesEncoderPlaceholder(const std::string& command) { return command.find("{encoder}") != std::string::npos; }

// On failure `expanded` keeps the part built so far, so use it only when this returns true.
bool expandEncoderCommand(const std::string& command, const EncoderValues& values, std::string& expanded,
                          std::string& error) {
  expanded.clear();
  size_t at = 0;
  while (at < command.size()) {
    const size_t open = command.find('{', at);
    if (open == std::string::npos) {
      expanded.append(command, at);
      break;
    }
    expanded.append(command, at, open - at);
    const size_t close = command.find('}', open);
    if (close == std::string::npos) {
      error = "the encoder command has a '{' without '}'";
      return false;
    }
    const std::string name = command.substr(open + 1, close - open - 1);
    if (name == "encoder") {
      expanded += values.encoder;
    } else if (name == "input_size") {
      expanded += sizeText(values.inputWidth, values.inputHeight);
    } else if (name == "size") {
      expanded += sizeText(values.width, values.height);
    } else if (name == "rate") {
      expanded += std::to_string(values.rate);
    } else if (name == "output") {
      expanded += values.output;
    } else if (name == "video" && !values.video.empty()) {
      // From here on an empty value counts as an unknown placeholder: {video} in a command whose
      // values have no video gives an error instead of an empty argument.
      expanded += values.video;
    } else if (name == "clicks" && !values.clicks.empty()) {
      expanded += values.clicks;
    } else if (name == "duration" && !values.duration.empty()) {
      expanded += values.duration;
    } else if (name == "audio_inputs" && !values.audioInputs.empty()) {
      expanded += values.audioInputs;
    } else if (name == "audio_filter" && !values.audioFilter.empty()) {
      expanded += values.audioFilter;
    } else {
      error = "the encoder command has an unknown placeholder {" + name + "}";
      return false;
    }
    // Goes on after the '}' in the template, so a brace inside an inserted path is never taken for
    // a placeholder.
    at = close + 1;
  }
  return true;
}
