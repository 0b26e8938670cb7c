// The text readers the harnesses feed, behind one name each, so that a
// reader moving or being renamed changes one line here.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "VynHw.h"
#include "configuration_file.h"
#include "platform/settings.h"
#include "sim/scenario_file.h"
#include "timeline.h"

namespace vyn::fuzz {

inline platform::Settings ReadSettings(std::string_view text, std::vector<std::string>* errors) {
  return platform::Settings::Parse(text, errors);
}

inline bool ReadScenario(std::string_view text, sim::Scenario* scenario,
                         std::vector<std::string>* errors) {
  return sim::ParseScenario(text, scenario, errors);
}

inline bool ReadConfiguration(std::string_view text, LscConfiguration* configuration,
                              std::vector<std::string>* errors) {
  return cli::ParseConfiguration(text, "fuzz.cfg", configuration, errors);
}

inline bool ReadTimeline(std::istream& trace, const cli::TimelineSink& sink, std::string* error) {
  return cli::ReadTimeline(trace, "fuzz.vcd", sink, error);
}

}  // namespace vyn::fuzz
