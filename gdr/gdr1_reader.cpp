// GDR 1 reading: the document's events by its format's reader, then what they add up to.
#include "gdr/gdr1_reader.h"

#include "gdr/gdr1_events.h"

using namespace gdr1;

namespace {

// Whether the common shape read the whole document into `result`.
bool readCommonShape(GdrReplay& result, const uint8_t* data, size_t size, bool json) {
  Gdr1Reader reader{result, size / 8};  // an input takes more than 8 bytes
  try {
    if (!(json ? readJsonCommonShape(reader, data, size) : readMsgpackCommonShape(reader, data, size)) ||
        reader.depth != 0)
      return false;
  } catch (const GdrError&) {
    return false;  // said again, and in its place, by the events
  }
  reader.finish();
  return true;
}

}  // namespace

GdrReplay readGdr1(const uint8_t* data, size_t size, bool json) {
  {
    GdrReplay result;
    if (readCommonShape(result, data, size, json)) return result;
  }
  return readGdr1Events(data, size, json);
}

GdrReplay readGdr1Events(const uint8_t* data, size_t size, bool json) {
  GdrReplay result;
  Gdr1Reader reader{result, size / 8};
  if (json)
    readJsonEvents(reader, data, size);
  else
    readMsgpackEvents(reader, data, size);
  if (reader.depth != 0) fail("the document is not complete");
  reader.finish();
  return result;
}
