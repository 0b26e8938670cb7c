/*
 * Sorts a subcommand's words into flags, values and positional arguments in one pass from left to
 * right, checked against a table of specs, and lays the same kind of table out as help text.
 * Parsing stops at the first bad option and leaves its message as the error, so what came before
 * it stays stored. A value that is not a number is found only when Number is asked for it, so a
 * caller asks for its numbers first and looks at ok() afterwards.
 */
#include "arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vyn::cli {

namespace {

// Where the help of every option starts, and where lines end.
constexpr size_t kHelpColumn = 26;
constexpr size_t kLineWidth = 79;

}  // namespace

Arguments::Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& specs) {
  bool options_ended = false;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" counts as positional. A word such as "-5" does not: it ends below as an unknown
    // option unless "--" came before it.
    if (options_ended || arg.rfind("-", 0) != 0 || arg == "-") {
      positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h") arg = "--help";
    if (arg == "-V") arg = "--version";
    if (arg.rfind("--", 0) != 0) {
      error_ = "unknown option " + arg;
      return;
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
      // The next word is taken whatever it looks like, so "--polls -5" stores "-5" instead of
      // reading it as an option.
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
    // The search runs on to the end, so the last of repeated options wins: "--polls 3 --polls 7"
    // gives 7.
    if (key == name) found = value;
  }
  return found;
}

std::optional<long> ParseCliNumber(const std::string& text) {
  // Index of the first character after an optional sign. "-0x1F" gives 1 and is read in base 16 as
  // -31; "010" is read in base 10 as 10; "0x" is too short to count as hexadecimal and fails at
  // the 'x'.
  size_t digits = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const bool hex = text.size() > digits + 2 && text[digits] == '0' &&
                   (text[digits + 1] == 'x' || text[digits + 1] == 'X');
  // strtol would take leading blanks: the number must start right there.
  if (text.size() == digits || !std::isdigit(static_cast<unsigned char>(text[digits]))) {
    return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

long Arguments::Number(const std::string& name, long fallback) {
  const std::optional<std::string> text = Value(name);
  if (!text) return fallback;
  const std::optional<long> value = ParseCliNumber(*text);
  if (!value) {
    error_ = "--" + name + " wants a number, not '" + *text + "'";
    return fallback;
  }
  return *value;
}

std::string DescribeOptions(const std::vector<OptionSpec>& specs) {
  std::string text;
  for (const OptionSpec& spec : specs) {
    std::string help = spec.help;
    // -h and -V are the short options: the usual ways to ask for help and
    // the version.
    const std::string name = spec.name;
    std::string left = name == "help"      ? "  -h, --help"
                       : name == "version" ? "  -V, --version"
                                           : "  --" + name;
    if (spec.takes_value) {
      // The first word of the help names the value and moves to the left column. The blanks after
      // it do no harm, as the word loop below drops them.
      const size_t blank = help.find(' ');
      left += " " + help.substr(0, blank);
      help = blank == std::string::npos ? "" : help.substr(blank);
    }
    // A left part of 26 characters or more leaves no gap before the help, which then starts on the
    // next line.
    if (left.size() < kHelpColumn) {
      left.resize(kHelpColumn, ' ');
    } else {
      left += "\n" + std::string(kHelpColumn, ' ');
    }
    text += left;
    // The help's words, wrapped to the width of a terminal.
    std::istringstream words(help);
    size_t column = kHelpColumn;
    bool first = true;
    for (std::string word; words >> word; first = false) {
      // The 1 is the blank before the word: at column 70 a word of 8 letters ends at 79 and fits,
      // one of 9 wraps. The first word is never wrapped, so an overlong one leaves no empty line.
      if (!first && column + 1 + word.size() > kLineWidth) {
        text += "\n" + std::string(kHelpColumn, ' ');
        column = kHelpColumn;
      } else if (!first) {
        text += ' ';
        ++column;
      }
      text += word;
      column += word.size();
    }
    text += "\n";
  }
  return text;
}

}  // namespace vyn::cli
