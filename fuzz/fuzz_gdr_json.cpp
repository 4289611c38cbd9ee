// libFuzzer target: the GDR reader for GDR 1 as JSON, checked against its writer.
#include "fuzz_gdr_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkGdrReader(data, size, GdrFormat::Json);
  return 0;
}
