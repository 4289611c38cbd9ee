// GDR 1 reading: the document's values by its format's parser, then what they add up to.
#include "gdr/gdr1_reader.h"

#include "gdr/gdr1_events.h"

using namespace gdr1;

namespace {

// One reading of the document, and whether it must be read again (Gdr1Reader::readAgain).
struct Reading {
  GdrReplay gdr;
  bool again = false;
};

// Whether the common shape read the whole document into `reading`.
bool readCommonShape(Reading& reading, const uint8_t* data, size_t size, bool json, bool positionsOfAnotherWriter) {
  Gdr1Reader reader{reading.gdr, size / 8, positionsOfAnotherWriter};  // an input takes more than 8 bytes
  try {
    if (!(json ? readJsonCommonShape(reader, data, size) : readMsgpackCommonShape(reader, data, size))) return false;
  } catch (const GdrError&) {
    return false;  // said again, and in its place, by the events
  }
  reader.finish();
  reading.gdr.readBy.fastReader = true;
  reading.again = reader.readAgain();
  return true;
}

Reading readByEvents(const uint8_t* data, size_t size, bool json, bool positionsOfAnotherWriter) {
  Reading reading;
  Gdr1Reader reader{reading.gdr, size / 8, positionsOfAnotherWriter};
  if (json)
    readJsonEvents(reader, data, size);
  else
    readMsgpackEvents(reader, data, size);
  reader.finish();
  reading.again = reader.readAgain();
  return reading;
}

// read(false), or read(true) when that reading asks to be done again.
template <typename Read>
GdrReplay readUntilSettled(Read&& read) {
  Reading first = read(false);
  return first.again ? read(true).gdr : std::move(first.gdr);
}

}  // namespace

GdrReplay readGdr1(const uint8_t* data, size_t size, bool json) {
  return readUntilSettled([&](bool positionsOfAnotherWriter) {
    Reading reading;
    if (readCommonShape(reading, data, size, json, positionsOfAnotherWriter)) return reading;
    return readByEvents(data, size, json, positionsOfAnotherWriter);
  });
}

GdrReplay readGdr1Events(const uint8_t* data, size_t size, bool json) {
  return readUntilSettled(
      [&](bool positionsOfAnotherWriter) { return readByEvents(data, size, json, positionsOfAnotherWriter); });
}
