/*
 * Lets libsndfile parse the header and takes the rate from it; when opening fails, the rate is
 * left untouched and the buffer's destructor closes the file.
 */
#include "clicks/sound_file_rate.h"

#include "clicks/sound_file.h"

bool soundFileRate(const std::string& path, int& rate, std::string& reason) {
  SoundFile file;
  SF_INFO info{};
  if (!openFileForSound(path, false, file, reason) || !openSound(file, SFM_READ, info, reason)) return false;
  rate = info.samplerate;
  std::string ignored;  // nothing was written: a failed close loses nothing
  closeSoundFile(file, ignored);
  if (rate > 0) return true;
  reason = "its header gives no sample rate";
  return false;
}
