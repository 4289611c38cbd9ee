// What is said of inputs' data of another writer that a conversion leaves out.
#include <rapidjson/document.h>

#include <algorithm>

#include "gdr/gdr_replay.h"

namespace {

constexpr size_t keysNamed = 8;  // at most; the rest are counted

// The keys of GDR 1 inputs' data, each once, in the order they first come.
std::vector<std::string> keysOf(const std::vector<GdrInputExtra>& extras) {
  std::vector<std::string> keys;
  for (const GdrInputExtra& extra : extras) {
    rapidjson::Document parsed;
    const rapidjson::Value& object = parsed.Parse(extra.data.data(), extra.data.size());
    if (!object.IsObject()) continue;
    // Members by iterator: <windows.h>, which msgpack-cxx includes there, defines GetObject.
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
      const std::string key(member->name.GetString(), member->name.GetStringLength());
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace

std::string gdrInputExtrasLoss(const std::vector<GdrInputExtra>& extras, const std::string& inputTag, const char* why) {
  const size_t count = extras.size();
  const std::string inputs = std::to_string(count) + (count == 1 ? " input's " : " inputs' ");
  const std::string lost = std::string(" left out: ") + why;
  if (!inputTag.empty()) {
    size_t bytes = 0;
    for (const GdrInputExtra& extra : extras) bytes += extra.data.size();
    return inputs + "extension blocks under another writer's input tag \"" + utf8Text(inputTag) + "\" (" +
           std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)") + lost;
  }
  if (extras.empty()) return "";
  const std::vector<std::string> keys = keysOf(extras);
  std::string named;
  for (size_t i = 0; i < keys.size() && i < keysNamed; ++i) named += (i ? ", \"" : "\"") + utf8Text(keys[i]) + "\"";
  if (keys.size() > keysNamed) named += " and " + std::to_string(keys.size() - keysNamed) + " more";
  return inputs + "keys of another writer (" + named + ")" + lost;
}
