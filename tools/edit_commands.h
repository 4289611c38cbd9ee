#pragma once
// dava-replay's edits (merge, splice, cut, shift, retime) and the text form (dump --text,
// from-text) as commands: each reads its replays, edits, and writes OUT in the format of its
// extension, whole or not at all. OUT may not be one of the inputs unless --overwrite is given.
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/replay_format.h"

struct EditArguments {
  std::string first, second, output;  // the replays read (second: merge, splice), and OUT
  double at = 0, from = 0, to = 0, by = 0, framesPerSecond = 0;
  int player = 0;  // shift --player: 1 or 2; 0 for both
  bool retime = false, overwrite = false, force = false;
};

struct EditCommands {
  CLI::App* merge;
  CLI::App* splice;
  CLI::App* cut;
  CLI::App* shift;
  CLI::App* retime;
  CLI::App* fromText;
};

// Adds the commands to `app`, parsing into `arguments`.
EditCommands addEditCommands(CLI::App& app, EditArguments& arguments);

// Runs the command of `commands` that was parsed, if any, and returns whether one was: a
// summary line to `out`, warnings to `err`. Throws std::runtime_error when the edit makes no
// sense for the replays or a file cannot be read or written, std::invalid_argument for an
// argument that is wrong; either way nothing is written.
bool runEditCommand(const EditCommands& commands, const EditArguments& arguments, std::ostream& out, std::ostream& err);

// dump --text FILE: the replay as text to `outPath` ("-": `out`); what the text leaves out of
// the file (a partial record, another writer's data that could not be read as it was) is said
// in `err`. `force` takes a file that the bot would refuse, with a warning, as convert --force does.
void dumpReplayText(const std::string& path, std::optional<ReplayFormat> format, bool force, const std::string& outPath,
                    std::ostream& out, std::ostream& err);
