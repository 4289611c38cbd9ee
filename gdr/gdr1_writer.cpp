// GDR 1 writing. JSON is written by a few lines of our own, one input per line, because the
// layout is fixed and every value is a number, a bool or a short string; the other writers'
// keys, kept as JSON text, go in as they are. MessagePack is written with msgpack-cxx's packer.
#include <rapidjson/document.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "gdr/gdr1_writer.h"
#include "gdr/gdr_inputs.h"

namespace {

size_t inputCount(const GdrReplay& gdr) { return gdr.replay.inputs.size() + gdr.otherInputs.size(); }

// Infinities and NaNs have no JSON number: such an x is written as its bits ("xBits").
bool finiteFloat(uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

// MessagePack floats written as their bits: the packer's pack_float and pack_double write a
// whole number as an integer, which reads back as +0 for -0 and as a number of no width. `out`
// is the stream the packer writes to, at once.
template <typename Out>
void packFloat32(Out& out, uint32_t bits) {
  const char bytes[] = {static_cast<char>(0xCA), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                        static_cast<char>(bits >> 8), static_cast<char>(bits)};
  out.write(bytes, sizeof bytes);
}
template <typename Out>
void packFloat64(Out& out, const double& value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  char bytes[9] = {static_cast<char>(0xCB)};
  for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
  out.write(bytes, sizeof bytes);
}

// What GDR 1 cannot hold of a GDR 2 file.
void warnAboutLosses(const GdrReplay& gdr, GdrWarnings& warnings) {
  if (!gdr.info.extension.empty())
    warnings.push_back("another bot's GDR 2 extension block (" + std::to_string(gdr.info.extension.size()) +
                       " bytes) left out: GDR 1 has no place for it");
  if (!gdr.info.deaths.empty())
    warnings.push_back(std::to_string(gdr.info.deaths.size()) + " deaths left out: GDR 1 has no place for them");
  if (!gdr.info.inputTag.empty())
    warnings.push_back(gdrInputExtrasLoss(gdr.inputExtras, gdr.info.inputTag, "GDR 1 has no place for them"));
}

// Another writer's keys of the inputs (a GDR 1 file's), taken input by input in their order.
struct InputExtras {
  const std::vector<GdrInputExtra>& extras;
  bool written;  // GDR 1's own: no input tag of GDR 2
  size_t next = 0, input = 0;

  // The next input's keys as the text of a JSON object, or nullptr.
  const std::string* take() {
    const std::string* found = nullptr;
    if (written && next < extras.size() && extras[next].input == input) found = &extras[next++].data;
    ++input;
    return found;
  }
};

// The members of an object's JSON text, for writing among others.
std::string_view membersOf(const std::string& object) { return std::string_view(object).substr(1, object.size() - 2); }

constexpr unsigned jsonTextFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

struct JsonOut {
  SinkBuffer& out;

  void raw(std::string_view text) { out.write(text.data(), text.size()); }
  void number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.write(text, static_cast<size_t>(end - text));
  }
  void whole(int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.write(text, static_cast<size_t>(end - text));
  }
  void truth(bool value) { raw(value ? "true" : "false"); }
  // A finite x as the shortest text that gives its float back once read as a double and
  // rounded, as readers do: the float's shortest text, but for the two floats (found by trying
  // all of them) where that rounds to another through a double: those as the double's text.
  void position(uint32_t bits) {
    float x;
    setFloatFromBits(x, bits);
    char text[32];
    const bool twiceRounded = (bits & 0x7FFFFFFFu) == 0x15AE43FDu;  // 7.038531e-26
    const auto end = twiceRounded ? std::to_chars(text, text + sizeof text, static_cast<double>(x)).ptr
                                  : std::to_chars(text, text + sizeof text, x).ptr;
    out.write(text, static_cast<size_t>(end - text));
  }
  void string(const std::string& text) {
    out.put('"');
    for (const char c : utf8Text(text)) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out.put('\\');
        out.put(c);
      } else if (byte < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
        out.write(escape, sizeof escape);
      } else {
        out.put(c);
      }
    }
    out.put('"');
  }
};

void writeJson(const GdrReplay& gdr, SinkBuffer& buffer) {
  const GdrInfo& info = gdr.info;
  const bool positions = gdr.replay.positionMode;
  JsonOut json{buffer};
  // Known keys in the order the format lists them.
  json.raw("{\n  \"gameVersion\": ");
  json.number(info.gameVersion);
  json.raw(",\n  \"description\": ");
  json.string(info.description);
  json.raw(",\n  \"version\": 1,\n  \"duration\": ");
  json.number(std::isfinite(info.duration) ? info.duration : 0.0);
  json.raw(",\n  \"bot\": {\"name\": ");
  json.string(info.botName);
  json.raw(", \"version\": ");
  json.string(info.botVersion);
  json.raw("},\n  \"level\": {\"id\": ");
  json.whole(info.levelId);
  json.raw(", \"name\": ");
  json.string(info.levelName);
  json.raw("},\n  \"author\": ");
  json.string(info.author);
  json.raw(",\n  \"seed\": ");
  json.whole(info.seed);
  json.raw(",\n  \"coins\": ");
  json.whole(info.coins);
  json.raw(",\n  \"ldm\": ");
  json.truth(info.ldm);
  if (info.platformer) json.raw(",\n  \"platformer\": true");
  json.raw(",\n  \"framerate\": ");
  json.number(info.frameRate);
  json.raw(",\n  \"inputs\": [");
  bool first = true;
  InputExtras extras{gdr.inputExtras, info.inputTag.empty()};
  forEachGdrInput(gdr, [&](const GdrInput& input) {
    json.raw(first ? "\n    {\"frame\": " : ",\n    {\"frame\": ");
    first = false;
    json.whole(input.frame);
    json.raw(", \"btn\": ");
    json.whole(input.button);
    json.raw(input.playerTwo ? ", \"2p\": true, \"down\": " : ", \"2p\": false, \"down\": ");
    json.truth(input.down);
    if (positions) {
      if (finiteFloat(input.xBits)) {
        json.raw(", \"x\": ");
        json.position(input.xBits);
      } else {
        json.raw(", \"xBits\": ");
        json.whole(input.xBits);
      }
    }
    if (const std::string* extra = extras.take()) {
      json.raw(", ");
      json.raw(membersOf(*extra));
    }
    buffer.put('}');
  });
  json.raw(first ? "]" : "\n  ]");
  if (const auto& exact = info.exact) {
    json.raw(",\n  \"dava\": {\"format\": ");
    json.raw(exact->positions ? "\"dava\"" : "\"qfr\"");
    json.raw(", \"frameInterval\": ");
    json.whole(exact->frameIntervalBits);
    json.raw(", \"speed\": ");
    json.whole(exact->speedBits);
    buffer.put('}');
  }
  for (const auto& [key, value] : info.extraKeys) {
    json.raw(",\n  ");
    json.string(key);
    json.raw(": ");
    json.raw(value);
  }
  json.raw("\n}\n");
}

using Packer = msgpack::packer<SinkBuffer>;

void packString(Packer& packer, const std::string& text) {
  const std::string utf8 = utf8Text(text);
  packer.pack_str(static_cast<uint32_t>(utf8.size()));
  packer.pack_str_body(utf8.data(), static_cast<uint32_t>(utf8.size()));
}

void packKey(Packer& packer, std::string_view key) {
  packer.pack_str(static_cast<uint32_t>(key.size()));
  packer.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
}

void packJsonValue(Packer& packer, SinkBuffer& buffer, const rapidjson::Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType: packer.pack_nil(); break;
    case rapidjson::kFalseType: packer.pack_false(); break;
    case rapidjson::kTrueType: packer.pack_true(); break;
    case rapidjson::kStringType:
      packer.pack_str(value.GetStringLength());
      packer.pack_str_body(value.GetString(), value.GetStringLength());
      break;
    case rapidjson::kNumberType:
      if (value.IsUint64())
        packer.pack_uint64(value.GetUint64());
      else if (value.IsInt64())
        packer.pack_int64(value.GetInt64());
      else
        packFloat64(buffer, value.GetDouble());
      break;
    case rapidjson::kArrayType:
      packer.pack_array(value.Size());
      for (const rapidjson::Value& element : value.GetArray()) packJsonValue(packer, buffer, element);
      break;
    case rapidjson::kObjectType:
      packer.pack_map(value.MemberCount());
      // Members by iterator: <windows.h>, which msgpack-cxx includes there, defines GetObject.
      for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        packJsonValue(packer, buffer, member->name);
        packJsonValue(packer, buffer, member->value);
      }
      break;
  }
}

void writeMsgpack(const GdrReplay& gdr, SinkBuffer& buffer) {
  const GdrInfo& info = gdr.info;
  const bool positions = gdr.replay.positionMode;
  Packer packer(buffer);
  packer.pack_map(static_cast<uint32_t>(12 + (info.platformer ? 1 : 0) + (info.exact ? 1 : 0) + info.extraKeys.size()));
  packKey(packer, "gameVersion");
  packFloat64(buffer, info.gameVersion);
  packKey(packer, "description");
  packString(packer, info.description);
  packKey(packer, "version");
  packer.pack_int(1);
  packKey(packer, "duration");
  packFloat64(buffer, std::isfinite(info.duration) ? info.duration : 0.0);
  packKey(packer, "bot");
  packer.pack_map(2);
  packKey(packer, "name");
  packString(packer, info.botName);
  packKey(packer, "version");
  packString(packer, info.botVersion);
  packKey(packer, "level");
  packer.pack_map(2);
  packKey(packer, "id");
  packer.pack_int64(info.levelId);
  packKey(packer, "name");
  packString(packer, info.levelName);
  packKey(packer, "author");
  packString(packer, info.author);
  packKey(packer, "seed");
  packer.pack_int64(info.seed);
  packKey(packer, "coins");
  packer.pack_int64(info.coins);
  packKey(packer, "ldm");
  info.ldm ? packer.pack_true() : packer.pack_false();
  if (info.platformer) {
    packKey(packer, "platformer");
    packer.pack_true();
  }
  packKey(packer, "framerate");
  packFloat64(buffer, info.frameRate);
  packKey(packer, "inputs");
  packer.pack_array(static_cast<uint32_t>(inputCount(gdr)));
  // Each input is packed into a small local record, then written whole: one write to the
  // buffer per input instead of one per key and value. The record's end is a pointer into a
  // separate array, so that the compiler keeps it in a register between the pieces.
  struct InputRecord {
    char* end;
    void write(const char* data, size_t size) {
      std::memcpy(end, data, size);
      end += size;
    }
  };
  InputExtras extras{gdr.inputExtras, info.inputTag.empty()};
  forEachGdrInput(gdr, [&](const GdrInput& input) {
    char bytes[48];  // the longest input, with "xBits", takes 39
    InputRecord record{bytes};
    msgpack::packer<InputRecord> inputPacker(record);
    const auto key = [&](std::string_view text) {
      inputPacker.pack_str(static_cast<uint32_t>(text.size()));
      inputPacker.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
    };
    const std::string* extra = extras.take();
    std::optional<rapidjson::Document> members;  // made for each input that has them: its memory goes with it
    if (extra) members.emplace().Parse<jsonTextFlags>(extra->data(), extra->size());
    inputPacker.pack_map((positions ? 5 : 4) + (extra ? members->MemberCount() : 0));
    key("frame");
    inputPacker.pack_int32(input.frame);
    key("btn");
    inputPacker.pack_uint8(input.button);
    key("2p");
    input.playerTwo ? inputPacker.pack_true() : inputPacker.pack_false();
    key("down");
    input.down ? inputPacker.pack_true() : inputPacker.pack_false();
    if (positions) {
      if (finiteFloat(input.xBits)) {
        key("x");
        packFloat32(record, input.xBits);
      } else {
        key("xBits");
        inputPacker.pack_uint32(input.xBits);
      }
    }
    buffer.write(bytes, static_cast<size_t>(record.end - bytes));
    if (!extra) return;
    const rapidjson::Value& object = *members;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
      packJsonValue(packer, buffer, member->name);
      packJsonValue(packer, buffer, member->value);
    }
  });
  if (const auto& exact = info.exact) {
    packKey(packer, "dava");
    packer.pack_map(3);
    packKey(packer, "format");
    packKey(packer, exact->positions ? "dava" : "qfr");
    packKey(packer, "frameInterval");
    packer.pack_uint32(exact->frameIntervalBits);
    packKey(packer, "speed");
    packer.pack_uint32(exact->speedBits);
  }
  for (const auto& [key, value] : info.extraKeys) {
    packKey(packer, key);
    rapidjson::Document parsed;
    parsed.Parse<jsonTextFlags>(value.data(), value.size());
    packJsonValue(packer, buffer, parsed);
  }
}

}  // namespace

void writeGdr1(const GdrReplay& gdr, bool json, ByteSink sink, GdrWarnings& warnings) {
  if (inputCount(gdr) > 0xFFFFFFFFu) throw GdrError("more inputs than a GDR file can count");
  warnAboutLosses(gdr, warnings);
  auto buffer = std::make_unique<SinkBuffer>(sink);
  if (json)
    writeJson(gdr, *buffer);
  else
    writeMsgpack(gdr, *buffer);
  buffer->flush();
}
