// libFuzzer target: the GDR reader for GDR 1 as JSON, checked against its writer
// and against reading every value by the library's events.
#include "fuzz_gdr_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkGdrReader(data, size, GdrFormat::Json);
  gdrFuzzCheck(commonShapeReadsAsTheEvents(data, size, true), "the common shape reads as the events");
  return 0;
}
