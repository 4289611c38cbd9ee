/*
 * Turns a folder of sound files into a ClickPack ready to play. It lists the root once, and what
 * it finds there settles the layout; the matching folders are then decoded, with an index into
 * `pack.folders` noted for each player, direction and kind, -1 meaning nothing found. Gaps are
 * filled in two passes whose order matters: a player first borrows a whole direction from the
 * other, then kinds fall back within a direction. A missing folder is no error, but a file that
 * fails to load ends the load, and the pack may then be partly filled.
 */
#include "clicks/clickpack.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string name;  // as on disk
  fs::path path;
  bool folder;
};

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The folder's entries, sorted by name; hidden files (a leading dot) left out.
bool listFolder(const fs::path& folder, std::vector<Entry>& entries, std::string& error) {
  std::error_code failed;
  fs::directory_iterator it(folder, failed), end;
  // A failed increment also makes the iterator equal to the end, so only `failed` tells a broken
  // listing from a complete one.
  for (; !failed && it != end; it.increment(failed)) {
    const std::string name = utf8OfPath(it->path().filename());
    if (name.empty() || name[0] == '.') continue;
    // An entry whose type cannot be read counts as a file.
    std::error_code ignored;
    entries.push_back({name, it->path(), it->is_directory(ignored)});
  }
  if (failed) {
    error = utf8OfPath(folder) + ": cannot list the folder (" + failed.message() + ")";
    return false;
  }
  // Directory order is unspecified. This one goes by bytes, so "B.wav" comes before "a.wav".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// `name` must be lower case, as only the entry's side is lowered. Where names differ only by case,
// the first in sorted order wins. The pointer is into `entries`, which must outlive it unchanged.
const Entry* findEntry(const std::vector<Entry>& entries, const std::string& name, bool folder) {
  for (const Entry& entry : entries)
    if (entry.folder == folder && lowered(entry.name) == name) return &entry;
  return nullptr;
}

bool isNoiseFile(const Entry& entry) {
  // Only the stem counts, so the extension may be any.
  const std::string stem = lowered(utf8OfPath(pathOfUtf8(entry.name).stem()));
  return !entry.folder && (stem == "noise" || stem == "whitenoise");
}

std::vector<double> pitchFactors(const ClickPackOptions& options) {
  // A single step would divide by zero below.
  if (options.pitchVariation == 0 || options.pitchSteps < 2) return {1.0};
  std::vector<double> factors;
  const int steps = options.pitchSteps;
  // Evenly spaced from 1 - variation to 1 + variation: 0.05 in 9 steps gives 0.95, 0.9625 and so
  // on to 1.05, with exactly 1 at i = 4. An even number of steps has no unchanged one.
  for (int i = 0; i < steps; ++i) factors.push_back(1.0 + options.pitchVariation * (2.0 * i / (steps - 1) - 1.0));
  return factors;
}

// Decodes the file once and converts that audio anew for each pitch, so `sample.pitches` follows
// the order of `pitches`.
bool loadSample(const fs::path& path, const std::vector<double>& pitches, int sampleRate, PackSample& sample,
                std::string& error) {
  sample.path = utf8OfPath(path);
  DecodedAudio audio;
  if (!readAudioFile(sample.path, audio, error)) return false;
  for (double pitch : pitches) {
    StereoSound sound;
    if (!toStereoSound(audio, sampleRate, pitch, sound, error)) {
      error = sample.path + ": " + error;
      return false;
    }
    sample.pitches.push_back(std::move(sound));
  }
  return true;
}

// Loads the sample files among `entries` into a new folder of the pack; returns its index, or -1
// when there were none.
bool loadSamples(ClickPack& pack, const fs::path& folder, const std::vector<Entry>& entries,
                 const ClickPackOptions& options, int& index, std::string& error) {
  PackFolder loaded;
  loaded.path = utf8OfPath(folder);
  const std::vector<double> pitches = pitchFactors(options);
  for (const Entry& entry : entries) {
    // Subfolders are not searched. Any other file is taken for a sample whatever its extension, so
    // a stray text file here can fail the whole load.
    if (entry.folder || isNoiseFile(entry)) continue;
    PackSample sample;
    if (!loadSample(entry.path, pitches, options.sampleRate, sample, error)) return false;
    loaded.samples.push_back(std::move(sample));
  }
  index = -1;
  if (loaded.samples.empty()) return true;
  index = static_cast<int>(pack.folders.size());
  pack.folders.push_back(std::move(loaded));
  return true;
}

// The pack's folder for each [direction][kind] under one base folder (-1 where missing or empty).
using FolderSet = std::array<std::array<int, clickKindCount>, 2>;

bool loadKindFolders(ClickPack& pack, const std::vector<Entry>& baseEntries, const ClickPackOptions& options,
                     FolderSet& set, std::string& error) {
  for (int direction = 0; direction < 2; ++direction)
    for (int kind = 0; kind < clickKindCount; ++kind) {
      // Stays -1 when the folder is missing, the same value loadSamples gives for an empty one, so
      // later steps treat both alike.
      set[direction][kind] = -1;
      const Entry* folder = findEntry(baseEntries, packFolderName(ClickKind(kind), ClickDirection(direction)), true);
      if (!folder) continue;
      std::vector<Entry> entries;
      if (!listFolder(folder->path, entries, error)) return false;
      if (!loadSamples(pack, folder->path, entries, options, set[direction][kind], error)) return false;
    }
  return true;
}

bool hasAny(const std::array<int, clickKindCount>& folders) {
  return std::any_of(folders.begin(), folders.end(), [](int index) { return index >= 0; });
}

// Each kind plays its own folder, else the plain one, else another of the same direction.
std::array<int, clickKindCount> resolveKinds(const std::array<int, clickKindCount>& present) {
  constexpr ClickKind fallbackOrder[] = {ClickKind::Normal, ClickKind::Soft, ClickKind::Hard, ClickKind::Micro};
  std::array<int, clickKindCount> chosen;
  for (int kind = 0; kind < clickKindCount; ++kind) {
    // With only soft (folder 3) and hard (folder 5) present, normal and micro both get 3. With
    // nothing present, every kind stays -1.
    chosen[kind] = present[kind];
    for (ClickKind other : fallbackOrder)
      if (chosen[kind] < 0) chosen[kind] = present[static_cast<int>(other)];
  }
  return chosen;
}

const char* directionWord(int direction) { return direction == 0 ? "clicks" : "releases"; }

constexpr const char* lookedForFolders =
    "clicks/, releases/, softclicks/, softreleases/, hardclicks/, hardreleases/, microclicks/, microreleases/";

}  // namespace

std::string packFolderName(ClickKind kind, ClickDirection direction) {
  const char* base = direction == ClickDirection::Press ? "clicks" : "releases";
  switch (kind) {
    case ClickKind::Micro: return std::string("micro") + base;
    case ClickKind::Soft: return std::string("soft") + base;
    case ClickKind::Hard: return std::string("hard") + base;
    case ClickKind::Normal: break;
  }
  return base;
}

bool loadClickPack(const std::string& path, const ClickPackOptions& options, ClickPack& pack, std::string& error) {
  pack = ClickPack{};
  pack.path = path;
  pack.sampleRate = options.sampleRate;
  const fs::path folder = pathOfUtf8(path);
  std::error_code failed;
  // Tested before the lookup, which would otherwise report a badly encoded name as a missing
  // folder.
  if (folder.empty() && !path.empty()) {
    error = path + ": not a valid UTF-8 name";
    return false;
  }
  if (!fs::exists(folder, failed)) {
    error = path + ": no such clickpack folder";
    return false;
  }
  if (!fs::is_directory(folder, failed)) {
    error = path + ": a clickpack is a folder, not a file";
    return false;
  }
  std::vector<Entry> root;
  if (!listFolder(folder, root, error)) return false;

  std::array<FolderSet, 2> players;
  const Entry* playerFolders[2] = {findEntry(root, "player1", true), findEntry(root, "player2", true)};
  // One player folder is enough for this layout; clicks/ or loose samples beside it are then
  // ignored.
  if (playerFolders[0] || playerFolders[1]) {
    pack.layout = PackLayout::PerPlayer;
    for (int player = 0; player < 2; ++player) {
      // The arrays start uninitialised, and a player without a folder skips the call that would
      // set them.
      for (auto& kinds : players[player]) kinds.fill(-1);
      if (!playerFolders[player]) continue;
      std::vector<Entry> entries;
      if (!listFolder(playerFolders[player]->path, entries, error)) return false;
      if (!loadKindFolders(pack, entries, options, players[player], error)) return false;
    }
  } else {
    if (!loadKindFolders(pack, root, options, players[0], error)) return false;
    // Decided by samples found, not folders: an empty clicks/ still leaves the pack to be read as
    // plain samples.
    pack.layout = hasAny(players[0][0]) || hasAny(players[0][1]) ? PackLayout::SharedFolders : PackLayout::PlainSamples;
    if (pack.layout == PackLayout::PlainSamples &&
        !loadSamples(pack, folder, root, options, players[0][0][static_cast<int>(ClickKind::Normal)], error))
      return false;
    // Only indices are copied, so both players share the same loaded samples.
    players[1] = players[0];
  }

  for (int direction = 0; direction < 2; ++direction)
    for (int player = 0; player < 2; ++player) {
      const int other = 1 - player;
      // Borrowing is for a direction with no samples at all. A player with only hardclicks/ keeps
      // it for every press, even if the other has clicks/.
      if (!hasAny(players[player][direction]) && hasAny(players[other][direction])) {
        players[player][direction] = players[other][direction];
        if (pack.layout == PackLayout::PerPlayer)
          pack.notes.push_back("player " + std::to_string(player + 1) + " has no " + directionWord(direction) +
                               ": uses player " + std::to_string(other + 1) + "'s");
      }
    }
  // After the borrowing, player one lacks presses only if both do, so one check covers both; the
  // same holds for releases below.
  if (!hasAny(players[0][0])) {
    if (pack.layout == PackLayout::PerPlayer)
      error = path + ": no click samples: looked in player1/ and player2/ for " + lookedForFolders;
    else
      error = path + ": no click samples: looked for player1/, player2/, " + lookedForFolders +
              " and for sample files in the pack folder itself";
    return false;
  }
  if (!hasAny(players[0][1]))
    pack.notes.push_back(pack.layout == PackLayout::PlainSamples
                             ? "releases silent: the pack is a plain folder of click samples"
                             : "releases silent: the pack has no release samples");
  for (int player = 0; player < 2; ++player)
    for (int direction = 0; direction < 2; ++direction)
      pack.chosen[player][direction] = resolveKinds(players[player][direction]);

  for (const Entry& entry : root)
    if (isNoiseFile(entry)) {
      PackSample noise;
      // Loaded at its own pitch only, whatever the variation. The first match in sorted order is
      // used, so noise.wav comes before whitenoise.wav.
      if (!loadSample(entry.path, {1.0}, options.sampleRate, noise, error)) return false;
      pack.noise = std::move(noise);
      break;
    }
  return true;
}
