/*
 * Routes each call by format: GDR 2 has its own reader and writer, while JSON and MessagePack
 * share the GDR 1 pair.
 */
#include "gdr/gdr_codecs.h"

#include "gdr/gdr1_reader.h"
#include "gdr/gdr1_writer.h"
#include "gdr/gdr2_layout.h"

GdrReplay readGdr(const uint8_t* data, size_t size, GdrFormat format) {
  if (format == GdrFormat::Gdr2) return readGdr2(data, size);
  // The flag is true for JSON, so Msgpack passes false.
  return readGdr1(data, size, format == GdrFormat::Json);
}

void writeGdr(const GdrReplay& gdr, GdrFormat format, ByteSink sink, GdrWarnings& warnings) {
  if (format == GdrFormat::Gdr2) return writeGdr2(gdr, sink, warnings);
  writeGdr1(gdr, format == GdrFormat::Json, sink, warnings);
}
