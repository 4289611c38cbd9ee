#pragma once
// The play script: the user's actions, one per line, run between frames in order. Waits hold
// the script (never the game) until their condition holds, so a run is timed by frames and
// level state, not by wall time, and repeats exactly. Lines:
//   # comment                      (blank lines and comments are skipped)
//   frames N                       wait N frames
//   wait-file PATH                 wait until PATH exists (a test's signal)
//   wait-hooked                    wait until the bot's hooks are in the game's code
//   wait-attempt N                 wait until attempt N of the level has begun
//   wait-frame N                   wait until the attempt has stepped N frames
//   wait-finish                    wait until the level is completed
//   wait-seconds S                 wait S seconds of wall time
//   wait-unloaded                  wait until the bot's module (dava.dll) is gone
//   enter NAME                     enter the level named NAME (the rest of the line)
//   song MS FILE                   the levels entered from now on have FILE (a WAV file, the rest
//                                  of the line) as their music, played from MS milliseconds at
//                                  the start of every attempt; "song off": no music
//   practice on|off                switch practice mode
//   press [one|two]                press a player's button (player one when not given)
//   release [one|two]              release it
//   checkpoint | drop              place or drop a practice checkpoint
//   restart                        restart the attempt (the pause menu's restart)
//   leave                          leave the level
//   key VK                         a key down and up of virtual-key code VK, through the window
//   stall MS                       hold the main thread MS milliseconds (a long frame)
//   mark TEXT                      write TEXT to the trace
//   unload                         ask the loaded bot to unload itself
//   module                         write to the trace whether the bot's module is loaded and
//                                  whether its hooks are in the game's code
//   code                           write to the trace whether the game's code is byte for byte
//                                  what it was at start ("code unchanged")
//   quit                           end the game
#include <string>
#include <vector>

enum class ScriptCommand {
  Frames,
  WaitFile,
  WaitHooked,
  WaitAttempt,
  WaitFrame,
  WaitFinish,
  WaitSeconds,
  WaitUnloaded,
  Enter,
  Song,
  Practice,
  Press,
  Release,
  Checkpoint,
  Drop,
  Restart,
  Leave,
  Key,
  Stall,
  Mark,
  Unload,
  Module,
  Code,
  Quit,
};

struct ScriptAction {
  ScriptCommand command;
  int number = 0;         // frames, attempt, key code, milliseconds; 1/0 for practice on/off; -1 song off
  double seconds = 0;     // wait-seconds
  bool playerOne = true;  // press and release: which player
  std::string text;       // path, level name, mark, song file
  int line = 0;           // line number in the script, for messages
};

// Parses a whole script. On a bad line returns false with `error` naming the line.
bool parsePlayScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error);

// True for the commands that wait for a condition.
bool isWait(ScriptCommand command);
