// Just enough JSON for the tool's --json output: one object per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::cli {

// A JSON string literal; bytes outside printable ASCII become \u00XX.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view value);
  JsonObject& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  JsonObject& Add(std::string_view key, int64_t value);
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& Add(std::string_view key, double value);
  // `json` is already valid JSON (an object, an array, ...).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

std::string JsonArray(const std::vector<std::string>& items);

}  // namespace vyn::cli
