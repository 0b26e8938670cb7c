// Scenarios as plain text files, so that a caller of the library or the
// command-line tool can choose the terminal and the engine they talk to. The
// format is described in docs/scenario.md:
//
//   # comment
//   [engine]
//   revision = "Ver. TM10J01"
//   [engine.faults]
//   refuse_parameters = only 3
//
// Every line that is not blank, a comment, a known section or a known key
// with a valid value is an error, reported with its line number; the lines
// that are right still apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "sim/scenario.h"

namespace vyn::sim {

// The settings key that names a scenario file.
inline constexpr const char* kScenarioSettingsKey = "sim.scenario";

// The settings key that names a trace file (Scenario::trace_file); it wins
// over the scenario's own.
inline constexpr const char* kTraceSettingsKey = "sim.trace";

// Applies the text to `scenario`. Errors read "line N: ...". True when there
// were none.
bool ParseScenario(std::string_view text, Scenario* scenario, std::vector<std::string>* errors);
// The same for a file; errors read "PATH:N: ...", or "PATH: cannot read".
bool LoadScenarioFile(const std::string& path, Scenario* scenario,
                      std::vector<std::string>* errors);
// The scenario the settings name with "sim.scenario" (a relative path is
// taken relative to the settings file), or the default scenario; with the
// trace file "sim.trace" names, if any.
Scenario ScenarioFromSettings(const platform::Settings& settings, std::vector<std::string>* errors);

}  // namespace vyn::sim
