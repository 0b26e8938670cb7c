#include "sim/scenario_file.h"

#include <set>

#include "platform/text.h"
#include "sim/scenario_keys.h"
#include "sim/scenario_values.h"

namespace vyn::sim {

namespace {

using namespace scenario;

// Errors read "line N: ..." without an origin, "ORIGIN:N: ..." with one.
bool Parse(std::string_view text, Scenario* scenario, std::vector<std::string>* errors,
           const std::string& origin) {
  bool ok = true;
  auto report = [&](int line_number, const std::string& message) {
    ok = false;
    if (errors == nullptr) return;
    const std::string where = origin.empty() ? "line " + std::to_string(line_number)
                                             : origin + ":" + std::to_string(line_number);
    errors->push_back(where + ": " + message);
  };
  std::string section;
  bool section_known = false;
  int line_number = 0;
  // The repeated section being filled: where it began and the keys it had.
  const RepeatedSection* repeated = nullptr;
  int repeated_line = 0;
  std::set<std::string> given;
  auto finish_repeated = [&] {
    if (repeated == nullptr) return;
    const std::string lack = repeated->check(*scenario, given);
    if (!lack.empty()) report(repeated_line, lack);
    repeated = nullptr;
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = platform::TrimSpace(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      finish_repeated();
      if (line.back() != ']') {
        report(line_number, "a section header ends with ']'");
        section_known = false;
        continue;
      }
      section = platform::FoldCase(platform::TrimSpace(line.substr(1, line.size() - 2)));
      section_known = KnownSection(section);
      if (!section_known) report(line_number, "unknown section [" + section + "]");
      repeated = section_known ? FindRepeatedSection(section) : nullptr;
      if (repeated != nullptr) {
        repeated->start(*scenario);
        repeated_line = line_number;
        given.clear();
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || platform::TrimSpace(line.substr(0, equals)).empty()) {
      report(line_number, "expected key = value");
      continue;
    }
    if (section.empty()) {
      report(line_number, "a key before any section");
      continue;
    }
    if (!section_known) continue;  // its section was reported already
    const std::string name = platform::FoldCase(platform::TrimSpace(line.substr(0, equals)));
    const std::string_view value = platform::TrimSpace(line.substr(equals + 1));
    std::string error;
    if (const Key* key = FindKey(section, name)) {
      if (!key->apply(value, *scenario, &error)) {
        report(line_number, name + ": " + error);
      } else if (repeated != nullptr) {
        given.insert(name);
      }
      continue;
    }
    bool known = false;
    if (!ApplyIndexedKey(section, name, value, *scenario, &error, &known)) {
      report(line_number,
             known ? name + ": " + error : "unknown key '" + name + "' in [" + section + "]");
    }
  }
  finish_repeated();
  return ok;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* scenario, std::vector<std::string>* errors) {
  return Parse(text, scenario, errors, "");
}

bool LoadScenarioFile(const std::string& path, Scenario* scenario,
                      std::vector<std::string>* errors) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) {
    if (errors != nullptr) errors->push_back(path + ": cannot read");
    return false;
  }
  return Parse(*text, scenario, errors, path);
}

Scenario ScenarioFromSettings(const platform::Settings& settings,
                              std::vector<std::string>* errors) {
  Scenario scenario;
  const std::optional<std::string> file = settings.Get(kScenarioSettingsKey);
  if (file && !file->empty()) LoadScenarioFile(settings.ResolvePath(*file), &scenario, errors);
  const std::optional<std::string> trace = settings.Get(kTraceSettingsKey);
  if (trace && !trace->empty()) scenario.trace_file = settings.ResolvePath(*trace);
  return scenario;
}

}  // namespace vyn::sim
