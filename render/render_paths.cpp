/*
 * Builds all the paths of one render from a single file name, so that they share a stem inside the
 * renders folder. Names with separators, control characters or a trailing dot or space give
 * nothing.
 */
#include "render/render_paths.h"

namespace {

bool plainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    for (const char bad : std::string("/\\:*?\"<>|"))
      if (c == bad) return false;
  }
  return true;
}

}  // namespace

std::optional<RenderPaths> renderPaths(const std::string& outputName, const std::string& replayName) {
  const std::string name = outputName.empty() ? replayName : outputName;
  if (!plainFileName(name)) return std::nullopt;
  const size_t dot = name.rfind('.');
  // A leading dot is part of the stem: ".run" becomes ".run.mp4", while "run.mkv" keeps its own
  // extension.
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : ".mp4";
  const std::string base = std::string(rendersFolder) + "/" + stem;
  return RenderPaths{
      base + extension, base + ".part" + extension, base + ".wav", base + ".part-audio" + extension, base + ".log",
      base + ".exit",   base + ".part-inputs.qfr"};
}
