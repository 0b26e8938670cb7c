// Command-line arguments of one subcommand: options "--name VALUE",
// "--name=VALUE" and flags "--name", "-h" for "--help", "-V" for
// "--version", "--" to end the options, then positional arguments. Numbers
// are decimal unless written 0x...; a leading zero does not make one octal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vyn::cli {

struct OptionSpec {
  const char* name;  // without the leading dashes
  bool takes_value;
  // "FILE  what it is" for an option with a value (its first word names the
  // value), "what it is" for a flag; wrapped to the terminal's width.
  const char* help;
};

class Arguments {
 public:
  // Parses argv[first..argc). On a malformed or unknown option, error() says why.
  Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& specs);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  bool Flag(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  // The value as a number (decimal, or hexadecimal after 0x); `fallback`
  // when absent. Sets error() when present but not a number.
  long Number(const std::string& name, long fallback);
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> flags_;
  std::vector<std::string> positional_;
  std::string error_;
};

// A decimal or 0x-hexadecimal number with an optional sign, nothing before
// or after it; nothing when the text is not one or does not fit a long.
std::optional<long> ParseCliNumber(const std::string& text);

// "  --name VALUE        help" lines for a usage text, the help aligned in
// one column and wrapped at 79 characters.
std::string DescribeOptions(const std::vector<OptionSpec>& specs);

}  // namespace vyn::cli
