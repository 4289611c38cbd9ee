#pragma once
// Another writer's value in a GDR 1 document, written out again as compact JSON as its events
// come, so that it can be written back into either GDR 1 form. Inside the library only.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gdr/gdr1_scalar.h"

namespace gdr1 {

struct JsonCopy {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer{text};
  std::vector<bool> isObject;                               // the containers open, innermost last
  std::vector<std::unordered_set<std::string>> objectKeys;  // the keys so far of each object open

  void startCopy() {
    text.Clear();
    writer.Reset(text);
    isObject.clear();
    objectKeys.clear();
  }
  void open(bool object) {
    object ? writer.StartObject() : writer.StartArray();
    isObject.push_back(object);
    if (object) objectKeys.emplace_back();
  }
  void close() {
    if (isObject.back()) {
      writer.EndObject();
      objectKeys.pop_back();
    } else {
      writer.EndArray();
    }
    isObject.pop_back();
  }
  // False, writing nothing, when the innermost object has the key already.
  bool key(std::string_view name) {
    if (!objectKeys.back().emplace(name).second) return false;
    writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    return true;
  }
  // False when the value is written as null: JSON has no binary data and no number that is not
  // finite.
  bool scalar(const Scalar& value) {
    switch (value.kind) {
      case Scalar::Null: writer.Null(); break;
      case Scalar::Boolean: writer.Bool(value.boolean); break;
      case Scalar::Integer: writer.Int64(value.integer); break;
      case Scalar::Unsigned: writer.Uint64(value.whole); break;
      case Scalar::Real:
        if (!std::isfinite(value.real)) return writer.Null(), false;
        writer.Double(value.real);
        break;
      case Scalar::Text: writer.String(value.text.data(), static_cast<rapidjson::SizeType>(value.text.size())); break;
      case Scalar::Bytes: return writer.Null(), false;
      case Scalar::List:
      case Scalar::Object: break;  // containers come as open and close
    }
    return true;
  }
  std::string taken() const { return std::string(text.GetString(), text.GetSize()); }
};

}  // namespace gdr1
