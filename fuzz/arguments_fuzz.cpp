// The command-line reader of vynhw and vynhw-engine on any words (the input
// split at its zero bytes) and any option table: it refuses with a reason or
// keeps only what was given; a number it takes reads back the same and
// starts right at its digits or sign; the help text wraps only between words.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "harness/check.h"

namespace {

using vyn::cli::Arguments;
using vyn::cli::OptionSpec;

constexpr size_t kMostWords = 16;
constexpr size_t kMostOptions = 6;
constexpr size_t kHelpColumn = 26;
constexpr size_t kLineWidth = 79;

// Text as a programmer writes it in an option table: names of lower-case
// letters and dashes, help of printable characters.
std::string Written(std::string text, bool name) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (name) {
      c = byte % 27 == 26 ? '-' : static_cast<char>('a' + byte % 27);
    } else if (byte < 0x20 || byte > 0x7E) {
      c = ' ';
    }
  }
  return text;
}

// Options as the commands have them, and a few named by the input.
std::vector<std::string> OptionNames(FuzzedDataProvider& input) {
  std::vector<std::string> names = {"help", "json", "count", "timeout", "scenario", "verbose"};
  const size_t extra = input.ConsumeIntegralInRange<size_t>(0, kMostOptions);
  for (size_t i = 0; i < extra; ++i) {
    // A table names each option once.
    std::string name = Written(input.ConsumeRandomLengthString(12), true);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A value came from the words: a word after the option, or after "--name=".
bool GivenAsValue(const std::vector<std::string>& words, const std::string& name,
                  const std::string& value) {
  return Contains(words, value) || Contains(words, "--" + name + "=" + value);
}

void CheckNumber(const std::string& text) {
  const std::optional<long> number = vyn::cli::ParseCliNumber(text);
  if (!number) return;
  const size_t sign = text[0] == '-' || text[0] == '+' ? 1 : 0;
  FUZZ_CHECK(sign < text.size() && std::isdigit(static_cast<unsigned char>(text[sign])),
             text.size());
  FUZZ_CHECK(vyn::cli::ParseCliNumber(std::to_string(*number)) == number, *number);
}

void CheckHelp(const std::vector<OptionSpec>& specs) {
  std::istringstream lines(vyn::cli::DescribeOptions(specs));
  for (std::string line; std::getline(lines, line);) {
    // A line runs over only where one word, in the help's column, does not
    // fit.
    if (line.size() > kLineWidth) {
      FUZZ_CHECK(line.find(' ', kHelpColumn) == std::string::npos, line.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<std::string> names = OptionNames(input);
  std::vector<OptionSpec> specs;
  std::vector<std::string> helps;
  helps.reserve(names.size());
  for (const std::string& name : names) {
    helps.push_back(Written(input.ConsumeRandomLengthString(120), false));
    specs.push_back({name.c_str(), input.ConsumeBool(), helps.back().c_str()});
  }
  std::vector<std::string> words = {"vynhw"};
  while (words.size() <= kMostWords && input.remaining_bytes() > 0) {
    std::string word = input.ConsumeRandomLengthString(40);
    words.push_back(word.substr(0, word.find('\0')));
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Arguments arguments(static_cast<int>(words.size()), argv.data(), 1, specs);
  FUZZ_CHECK(arguments.ok() == arguments.error().empty(), arguments.error().size());
  if (arguments.ok()) {
    for (const std::string& positional : arguments.positional()) {
      FUZZ_CHECK(Contains(words, positional), positional.size());
    }
    for (const OptionSpec& spec : specs) {
      const std::string name = spec.name;
      if (arguments.Flag(name)) {
        FUZZ_CHECK(Contains(words, "--" + name) || (name == "help" && Contains(words, "-h")) ||
                       (name == "version" && Contains(words, "-V")),
                   0);
      }
      if (const std::optional<std::string> value = arguments.Value(name)) {
        FUZZ_CHECK(spec.takes_value, value->size());
        FUZZ_CHECK(GivenAsValue(words, name, *value), value->size());
        CheckNumber(*value);
      }
    }
  }
  for (const std::string& word : words) CheckNumber(word);
  CheckHelp(specs);
  return 0;
}
