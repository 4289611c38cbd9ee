#include <iostream>

#include "tools/replay_tool.h"

int main(int argc, char** argv) {
  return runReplayTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
