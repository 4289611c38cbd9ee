#pragma once
// A GDR replay as the codecs read and write it: the bot's Replay (the jump inputs, players
// mapped), the inputs of other buttons beside it, and the replay's other fields.
//
// Players: the game's playerFlag is true for player one, so GDR "2p" = !playerFlag (playerIndex and
// playerFlagOf in replay/replay.h map the two).
// Buttons: 1 jump, 2 left, 3 right. The bot has jump only: inputs of other buttons are kept
// apart, in otherInputs, so that GDR to GDR conversion loses none of them.
// Frame rate: GDR's framerate is ticks per second; a Replay's step is speed * frameInterval.
// Dava's exact header floats travel in an extension of its own (GDR 1: the "dava" key; GDR 2:
// the extension block), which wins on reading while framerate still agrees with it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "replay/replay.h"

constexpr int gdrJumpButton = 1;
constexpr double gdrDefaultFrameRate = 240.0;  // when a file gives none
constexpr const char* gdrBotName = "Dava";
constexpr const char* gdrBotVersion = "1";
// GDR 2's input tag under which each input carries player one's x position (4 bytes, big-endian
// IEEE bits): the position replays of the bot.
constexpr const char* gdrPositionTag = "dava.x";

// An input of a button other than jump, and where it stood among the jump inputs.
struct GdrOtherInput {
  uint32_t before;  // the number of jump inputs (Replay::inputs) that came before it
  int32_t frame;
  float xPosition;
  uint8_t button;
  bool playerTwo;
  bool down;
};
static_assert(sizeof(GdrOtherInput) <= 16, "inputs must stay small: replays hold millions of them");

// Another writer's data in one input, kept for writing the same GDR version again: in GDR 1 the
// input's keys that Dava does not read, as the text of a JSON object; in GDR 2 the input's
// extension block under the file's input tag (GdrInfo::inputTag, which GDR 1 never sets).
struct GdrInputExtra {
  size_t input;  // the input's number among all of them, jump and others, in their order
  std::string data;
};

// The exact header of a .qfr or .dava file, as raw float bits.
struct GdrExactHeader {
  bool positions = false;  // the file was a position replay (.dava)
  uint32_t frameIntervalBits = 0;
  uint32_t speedBits = 0;
};

// The replay's fields besides its inputs. GDR 1 names: gameVersion, version, author, ...
struct GdrInfo {
  std::string author, description;
  double duration = 0;                     // seconds
  double gameVersion = 0;                  // GDR 1's number (2.113); GDR 2 keeps it times 10000
  double frameRate = gdrDefaultFrameRate;  // ticks per second as the file says it
  bool frameRateAssumed = false;           // the file says none: frameRate is gdrDefaultFrameRate
  int64_t seed = 0;
  int64_t coins = 0;
  bool ldm = false;
  bool platformer = false;
  std::string botName, botVersion;  // GDR 2 holds the version as an integer
  int64_t levelId = 0;
  std::string levelName;
  std::vector<int64_t> deaths;          // frames (GDR 2)
  std::optional<GdrExactHeader> exact;  // Dava's own extension
  // What other writers put in that the formats carry but Dava does not read:
  std::vector<std::pair<std::string, std::string>> extraKeys;  // GDR 1: key and value as compact JSON
  std::vector<uint8_t> extension;                              // GDR 2: another writer's extension block
  std::string inputTag;  // GDR 2: another writer's input tag, under which its inputs have blocks
};

// Which reader read a file. Each format has one written for the shape that Dava's and the common
// writers' files have, fast, and a general one for every form the format allows; both give the
// same replay from any file, so only this shows which served.
struct GdrReadBy {
  bool fastReader = false;  // the fast reader read the file (false: the general one, or not read)
  size_t inputsByHand = 0;  // inputs the fast reader decoded itself; GDR 1's hands one of another
                            // shape to the format library's events
};

struct GdrReplay {
  Replay replay;                           // header (exact when info.exact agrees), jump inputs, level name
  std::vector<GdrOtherInput> otherInputs;  // in file order
  std::vector<GdrInputExtra> inputExtras;  // by input, ascending
  GdrInfo info;
  bool exactHeader = false;        // the header floats came from Dava's extension
  std::vector<std::string> notes;  // what reading left out or could not take as it was
  GdrReadBy readBy;                // how the file was read
};

// Why a file could not be read, in the user's terms: the input number, the key or the byte
// offset, and what was expected there.
struct GdrError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The GDR form of a replay made by the bot (.qfr or .dava): Dava's bot name, the game version it
// was made for (the caller's: gameBuildVersion of host/game_build.h, which GDR 1 writes as 2.113
// and GDR 2 as 21130), the frame rate people know it by, the duration from the last frame, the
// exact header kept.
GdrReplay gdrFromReplay(Replay replay, double gameVersion);

// The step's frame rate 1 / (speed * frameInterval), in single precision as the bot steps.
float exactFrameRate(const Replay& replay);

// The frame rate written for a replay: the shortest decimal whose 1 / rate, in single precision,
// is exactly the step again (60 for 0.016666668, 59.94, 240); the exact rate when no decimal of
// up to 9 digits gives the step back; gdrDefaultFrameRate when the step is not a positive number.
double recognisableFrameRate(const Replay& replay);

// The header a GDR file without Dava's extension gives: frameInterval = 1 / rate, speed 1.
void setHeaderFromFrameRate(Replay& replay, double frameRate);

// Chooses the header on reading: Dava's exact floats while the file's frame rate still agrees
// with them (an editor that changed it made them stale), else the frame rate's.
void settleHeader(GdrReplay& gdr, bool frameRateGiven);

// The text as valid UTF-8: unchanged when it already is, else read as Windows-1252, the game's
// code page for names (bytes that code page leaves undefined keep their own code point).
std::string utf8Text(const std::string& text);

// The warning for inputs' data of another writer that a conversion leaves out, for the reason
// `why` ("GDR 2 has no place for them"): how many inputs, and their keys (GDR 1) or the input tag
// and the bytes (GDR 2); empty when there is nothing.
std::string gdrInputExtrasLoss(const std::vector<GdrInputExtra>& extras, const std::string& inputTag, const char* why);

// Where a writer's bytes go: `put` is called with successive pieces of the file.
struct ByteSink {
  void (*put)(void* context, const char* data, size_t size);
  void* context;
};

// What a writer could not carry, one line each (inputs reordered, buttons or keys left out).
using GdrWarnings = std::vector<std::string>;
