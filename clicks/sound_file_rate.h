#pragma once
// The sample rate of an audio file, read from its header alone (no samples are decoded), for a
// position given in samples of that file.
#include <string>

// False with the reason when the file cannot be opened or is in no format libsndfile reads.
bool soundFileRate(const std::string& path, int& rate, std::string& reason);
