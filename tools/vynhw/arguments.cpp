#include "arguments.h"

#include <cstdlib>

namespace vyn::cli {

Arguments::Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& specs) {
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      positional_.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inline_value;
    if (const size_t equals = name.find('='); equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : specs) {
      if (name == candidate.name) spec = &candidate;
    }
    if (spec == nullptr) {
      error_ = "unknown option --" + name;
      return;
    }
    if (!spec->takes_value) {
      if (inline_value) {
        error_ = "--" + name + " takes no value";
        return;
      }
      flags_.push_back(name);
    } else if (inline_value) {
      values_.emplace_back(name, *inline_value);
    } else if (i + 1 < argc) {
      values_.emplace_back(name, argv[++i]);
    } else {
      error_ = "--" + name + " needs a value";
      return;
    }
  }
}

bool Arguments::Flag(const std::string& name) const {
  for (const std::string& flag : flags_) {
    if (flag == name) return true;
  }
  return false;
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  std::optional<std::string> found;
  for (const auto& [key, value] : values_) {
    if (key == name) found = value;
  }
  return found;
}

long Arguments::Number(const std::string& name, long fallback) {
  const std::optional<std::string> text = Value(name);
  if (!text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 0);
  if (text->empty() || *end != '\0') {
    error_ = "--" + name + " wants a number, not '" + *text + "'";
    return fallback;
  }
  return value;
}

std::string DescribeOptions(const std::vector<OptionSpec>& specs) {
  std::string text;
  for (const OptionSpec& spec : specs)
    text += std::string("  --") + spec.name + " " + spec.help + "\n";
  return text;
}

}  // namespace vyn::cli
