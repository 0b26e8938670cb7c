// Command-line arguments of one subcommand: options "--name VALUE",
// "--name=VALUE" and flags "--name", then positional arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vyn::cli {

struct OptionSpec {
  const char* name;  // without the leading dashes
  bool takes_value;
  const char* help;  // "FILE  scenario to run", shown in the usage
};

class Arguments {
 public:
  // Parses argv[first..argc). On a malformed or unknown option, error() says why.
  Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& specs);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  bool Flag(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  // The value as a number (decimal or 0x hex); `fallback` when absent. Sets
  // error() when present but not a number.
  long Number(const std::string& name, long fallback);
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> flags_;
  std::vector<std::string> positional_;
  std::string error_;
};

// "  --name VALUE   help" lines for a usage text.
std::string DescribeOptions(const std::vector<OptionSpec>& specs);

}  // namespace vyn::cli
