// libFuzzer target: the GDR reader for GDR 1 as MessagePack, checked against its writer
// and against reading every value by the library's events.
#include "fuzz_gdr_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkGdrReader(data, size, GdrFormat::Msgpack);
  gdrFuzzCheck(commonShapeReadsAsTheEvents(data, size, false), "the common shape reads as the events");
  return 0;
}
