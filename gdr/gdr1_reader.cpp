// GDR 1 reading: the document's events by its format's reader, then what they add up to.
#include "gdr/gdr1_reader.h"

#include "gdr/gdr1_events.h"

using namespace gdr1;

GdrReplay readGdr1(const uint8_t* data, size_t size, bool json) {
  GdrReplay result;
  Gdr1Reader reader{result, size / 8};  // an input takes more than 8 bytes
  if (json)
    readJsonEvents(reader, data, size);
  else
    readMsgpackEvents(reader, data, size);
  if (reader.depth != 0) fail("the document is not complete");
  reader.finish();
  return result;
}
