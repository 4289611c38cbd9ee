// Names outside any code page: a clickpack, its samples, the track and its waveform in folders
// named in Japanese, Cyrillic, accented Latin and with an emoji, handed to the renderer as UTF-8.
// On Windows every one of them must reach the wide API. The test makes and reads its own files
// under plain ASCII names and moves them, so that only the renderer's opening of files is tested.
#include <fstream>

#include "clicks/click_track.h"
#include "clicks_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

void placeSample(const std::string& path, float value) {
  writeSample("made/sample.wav", value);
  fs::create_directories(utf8Path(path).parent_path());
  fs::rename("made/sample.wav", utf8Path(path));
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(utf8Path(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct NameCase {
  const char* name;
  const char* folder;     // also the start of every file name in it
  const char* extension;  // of the track
};

const NameCase nameCases[] = {
    {"Japanese", "クリック音", ".wav"},
    {"Cyrillic", "Щелчки", ".flac"},
    {"accented Latin", "Clics déjà vus", ".wav"},
    {"emoji", "clicks 🎮", ".wav"},
};

using NamesTest = ClicksTest;

TEST_F(NamesTest, APackAndOutputsInFoldersOfAnyNameAreReadAndWritten) {
  for (const NameCase& c : nameCases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.folder, pack = folder + "/pack " + folder;
    placeSample(pack + "/player1/clicks/" + folder + ".wav", 0.25f);
    placeSample(pack + "/player1/releases/" + folder + " é.wav", -0.5f);
    placeSample(pack + "/noise.wav", 0.0f);
    const std::string track = folder + "/" + folder + c.extension, picture = folder + "/" + folder + ".png";
    ClickTrackOptions options;
    options.volumeVariation = 0;
    options.waveformPath = picture;
    ClickTrackSummary summary;
    std::string error;
    ASSERT_TRUE(renderClickTrack({{60, 0, true}, {90, 0, false}}, 60, pack, track, options, summary, error)) << error;
    EXPECT_EQ(summary.placed[0][static_cast<int>(ClickKind::Hard)], 1u);
    EXPECT_EQ(summary.placed[1][static_cast<int>(ClickKind::Normal)], 1u);
    EXPECT_TRUE(summary.noise);

    const std::string copy = std::string("read ") + c.name + c.extension;
    fs::copy_file(utf8Path(track), copy);
    const Audio audio = readAudio(copy);
    ASSERT_EQ(audio.frames(), 48000u * 90 / 60 + 100);
    EXPECT_EQ(audio.left(48000), std::lrint(0.25f * 32767) / 32768.0f) << "the press's sample";
    EXPECT_EQ(audio.left(72000), std::lrint(-0.5f * 32767) / 32768.0f) << "the release's sample";
    std::ifstream png(utf8Path(picture), std::ios::binary);
    char signature[4] = {};
    png.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::vector<std::string> expected = {folder + c.extension, folder + ".png", "pack " + folder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected) << "a temporary file was left";
  }
}

TEST_F(NamesTest, ErrorsNameTheFileInUtf8) {
  const std::string folder = "Щелчки クリック";
  placeSample(folder + "/pack/clicks/a.wav", 0.25f);
  std::ofstream(utf8Path(folder + "/pack/clicks/é.wav"), std::ios::binary) << "not a sound";
  ClickTrackSummary summary;
  std::string error;
  EXPECT_FALSE(renderClickTrack({{60, 0, true}}, 60, folder + "/pack", folder + "/out.wav", {}, summary, error));
#ifdef _WIN32
  std::replace(error.begin(), error.end(), '\\', '/');
#endif
  EXPECT_EQ(error.rfind(folder + "/pack/clicks/é.wav: not a readable sample (", 0), 0u) << error;
  EXPECT_FALSE(renderClickTrack({{60, 0, true}}, 60, folder + "/nowhere", folder + "/out.wav", {}, summary, error));
  EXPECT_EQ(error, folder + "/nowhere: no such clickpack folder");
  EXPECT_FALSE(fs::exists(utf8Path(folder + "/out.wav")));
}

}  // namespace
