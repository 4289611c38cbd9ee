#pragma once
// A file under libsndfile, opened by its UTF-8 path through the standard library (the wide API on
// Windows) and handed to libsndfile as virtual I/O. libsndfile thus never opens a file by a narrow
// name, and never sees the name at all: it tells a format by the file's bytes alone, where it would
// otherwise guess from the extension (and send any file named .mp3 to the MPEG decoder).
#include <sndfile.h>

#include <fstream>
#include <string>

struct SoundFile {
  std::filebuf file;
  SNDFILE* sound = nullptr;  // libsndfile's handle over `file`, once opened
  std::string failure;       // the system's reason of the first read or write that failed
};

// Opens `path` for reading, or for writing into the empty file that a replace has made there
// (platform/os_replace.h). That file is not truncated again: on ext4 (also under Wine) a file
// truncated to nothing is written out as soon as it is closed (45 ms at the close of 300 MB, and
// the disk busy for the next render: long tracks rendered 5 to 30 % slower). False with the reason
// ("no such file", "no such folder: F", "a folder, not a file", or the system's message) when it
// cannot.
bool openFileForSound(const std::string& path, bool write, SoundFile& sound, std::string& reason);

// Opens libsndfile over the open file; for writing, `info` holds the format. False with
// libsndfile's reason.
bool openSound(SoundFile& sound, int mode, SF_INFO& info, std::string& reason);

// Closes libsndfile's handle and the file. False with the reason when the last bytes could not be
// written.
bool closeSoundFile(SoundFile& sound, std::string& reason);
