#include <iostream>
#include <string>
#include <vector>

#include "platform/os_console.h"
#include "tools/replay_tool.h"

#ifdef _WIN32
#include "platform/wide_text.h"

// The wide entry point (linked with -municode): Windows hands over the arguments as they were
// typed, where main's would hold only the letters of the system's code page.
int wmain(int argc, wchar_t** argv) {
  osShowUtf8OnConsole();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(toUtf8(argv[i]));
  return runReplayTool(arguments, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  osShowUtf8OnConsole();
  return runReplayTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
#endif
