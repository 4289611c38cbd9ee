#pragma once
// A clickpack: a folder of samples in the community's layout, loaded and brought to the track's
// rate.
//
//   PACK/player1/clicks/*.wav     player one's presses (likewise releases/, softclicks/,
//   PACK/player1/releases/*.wav   softreleases/, hardclicks/, hardreleases/, microclicks/,
//   PACK/player2/...              microreleases/); player two's the same
//   PACK/clicks/..., PACK/releases/...   without player folders: for both players
//   PACK/*.wav                    without any of these folders: presses for both, no releases
//   PACK/noise.wav (or whitenoise.wav)   optional background loop
//
// Folder and file names are matched without regard to case. A kind's folder that is missing or
// empty falls back to the plain clicks/ or releases/, then to any other folder of the same
// direction; a player without any sample of a direction borrows the other player's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clicks/click_kinds.h"
#include "clicks/sample_audio.h"

enum class PackLayout { PerPlayer, SharedFolders, PlainSamples };
enum class ClickDirection : uint8_t { Press, Release };

// One sample file, at the track's rate in each pitch step (the middle step is unchanged).
struct PackSample {
  std::string path;
  std::vector<StereoSound> pitches;
};

struct PackFolder {
  std::string path;
  std::vector<PackSample> samples;  // sorted by file name, so a seed picks the same sample anywhere
};

struct ClickPack {
  std::string path;
  PackLayout layout = PackLayout::PlainSamples;
  int sampleRate = 0;
  std::vector<PackFolder> folders;
  // For [player][direction][kind], the index into `folders` that plays, or -1 for silence.
  std::array<std::array<std::array<int, clickKindCount>, 2>, 2> chosen{};
  std::optional<PackSample> noise;
  std::vector<std::string> notes;  // how the pack was read where that is not plain: fallbacks, borrowing
};

struct ClickPackOptions {
  int sampleRate = 48000;
  double pitchVariation = 0;  // the largest relative change of pitch, 0.05 for +-5 %
  int pitchSteps = 9;         // pitch steps made when pitchVariation is not 0
};

// Loads the pack at `path`. Fails, with a message, on a missing folder, a pack without any press
// sample (naming what was looked for), and on any sample file that does not read (naming it).
// Files whose names start with a dot are not samples.
bool loadClickPack(const std::string& path, const ClickPackOptions& options, ClickPack& pack, std::string& error);

// The folder name of a kind and direction: "clicks", "softreleases" and so on.
std::string packFolderName(ClickKind kind, ClickDirection direction);
