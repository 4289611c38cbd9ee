/*
 * Runs the GDR writer and reader entirely in memory: one helper gathers the written bytes and
 * warnings, another turns a thrown GdrError into its message, and a third builds a replay from
 * given inputs.
 */
#include "tests/gdr/gdr_test_support.h"

Written written(const GdrReplay& gdr, GdrFormat format) {
  Written out;
  const ByteSink sink{[](void* context, const char* data, size_t size) {
                        auto& bytes = *static_cast<Bytes*>(context);
                        // Appending keeps earlier chunks if the sink is called repeatedly.
                        bytes.insert(bytes.end(), data, data + size);
                      },
                      &out.bytes};
  writeGdr(gdr, format, sink, out.warnings);
  return out;
}

std::string readError(const Bytes& bytes, GdrFormat format) {
  try {
    read(bytes, format);
  } catch (const GdrError& error) {
    return error.what();
  }
  return "read";
}

Replay frameReplay(std::vector<Input> inputs, float frameInterval, float speed) {
  Replay replay;
  replay.inputs = std::move(inputs);
  replay.frameInterval = frameInterval;
  replay.speed = speed;
  replay.name = "Level";
  return replay;
}
