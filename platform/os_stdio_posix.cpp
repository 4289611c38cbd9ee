/*
 * Passes the path's bytes to fopen unchanged, with no conversion.
 */
#include "platform/os_stdio.h"

std::FILE* osOpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }
