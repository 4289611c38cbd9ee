// libFuzzer target: the GDR 2 reader, checked against its writer.
#include "fuzz_gdr_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkGdrReader(data, size, GdrFormat::Gdr2);
  gdrFuzzCheck(plainRunsReadAsTheGeneralMerge(data, size), "plain inputs read as the general merge");
  return 0;
}
