/*
 * Reads scenario text line by line and stores valid values straight into the caller's Scenario, so
 * a text with errors still leaves its good lines applied. Parse remembers the current section
 * between lines and leaves the meaning of the keys to the tables behind FindKey,
 * FindRepeatedSection and ApplyIndexedKey. The error list may be null.
 */
#include "sim/scenario_file.h"

#include <set>

#include "platform/line_format.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "sim/scenario_keys.h"
#include "sim/scenario_values.h"

namespace vyn::sim {

namespace {

using namespace scenario;

// Errors read "line N: ..." without an origin, "ORIGIN:N: ..." with one.
bool Parse(std::string_view text, Scenario* scenario, std::vector<std::string>* errors,
           const std::string& origin) {
  bool ok = true;
  // The result turns false even when no list was passed, so a caller without one still learns that
  // something was wrong.
  auto report = [&](int line_number, const std::string& message) {
    ok = false;
    if (errors == nullptr) return;
    errors->push_back(platform::LineError(origin, line_number, message));
  };
  std::string section;
  bool section_known = false;
  // The repeated section being filled: where it began and the keys it had.
  const RepeatedSection* repeated = nullptr;
  int repeated_line = 0;
  std::set<std::string> given;
  // A missing key shows only once its section has ended, so this runs at the next well-formed
  // header and at the end of the text, and reports at the section's own header line.
  auto finish_repeated = [&] {
    if (repeated == nullptr) return;
    const std::string lack = repeated->check(*scenario, given);
    if (!lack.empty()) report(repeated_line, lack);
    repeated = nullptr;
  };
  platform::ReadFormatLines(text, [&](const platform::FormatLine& line) {
    if (line.kind == platform::FormatLine::Kind::kMalformed) {
      report(line.number, line.problem);
      // Keeps the keys below a malformed header from being applied to the section before it.
      if (line.header) section_known = false;
      return;
    }
    if (line.kind == platform::FormatLine::Kind::kSection) {
      // Has to come before start() below: the check looks at the last barcode, and with two
      // [barcode] sections in a row that must still be the first one's.
      finish_repeated();
      section = platform::FoldCase(line.section);
      section_known = KnownSection(section);
      if (!section_known) report(line.number, "unknown section [" + section + "]");
      repeated = section_known ? FindRepeatedSection(section) : nullptr;
      if (repeated != nullptr) {
        repeated->start(*scenario);
        repeated_line = line.number;
        given.clear();
      }
      return;
    }
    if (section.empty()) {
      report(line.number, "a key before any section");
      return;
    }
    if (!section_known) return;  // its section was reported already
    const std::string name = platform::FoldCase(line.key);
    std::string error;
    if (const Key* key = FindKey(section, name)) {
      if (!key->apply(line.value, *scenario, &error)) {
        report(line.number, name + ": " + error);
      } else if (repeated != nullptr) {
        // Only a key with a valid value counts as given, so a bad code_type can bring a second
        // error, at the header.
        given.insert(name);
      }
      return;
    }
    bool known = false;
    if (!ApplyIndexedKey(section, name, line.value, *scenario, &error, &known)) {
      report(line.number,
             known ? name + ": " + error : "unknown key '" + name + "' in [" + section + "]");
    }
  });
  finish_repeated();
  return ok;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* scenario, std::vector<std::string>* errors) {
  return Parse(text, scenario, errors, "");
}

bool LoadScenarioFile(const std::string& path, Scenario* scenario,
                      std::vector<std::string>* errors) {
  std::string error;
  const std::optional<std::string> text =
      platform::ReadLimitedFile(path, platform::kTextFileLimit, &error);
  if (!text) {
    if (errors != nullptr) errors->push_back(error);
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
  // Comes after the file so that the setting replaces the file's trace_file; an empty setting
  // leaves that in place.
  if (trace && !trace->empty()) scenario.trace_file = settings.ResolvePath(*trace);
  return scenario;
}

}  // namespace vyn::sim
