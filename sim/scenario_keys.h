// The keys a scenario file knows, per section, and what each one sets.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "sim/scenario.h"

namespace vyn::sim::scenario {

using Apply = bool (*)(std::string_view value, Scenario& s, std::string* error);

struct Key {
  const char* section;
  const char* name;
  Apply apply;
};

// A section that may be given again and again, each time for a new entry.
struct RepeatedSection {
  const char* name;
  void (*start)(Scenario& s);
  // What the finished entry lacks, given the keys it had; empty when whole.
  std::string (*check)(const Scenario& s, const std::set<std::string>& given);
};

bool KnownSection(const std::string& section);
const Key* FindKey(const std::string& section, const std::string& name);
const RepeatedSection* FindRepeatedSection(const std::string& section);
// Applies a key that carries a number after its prefix ("bytes@54"); false
// with `*known` false when there is none by that name.
bool ApplyIndexedKey(const std::string& section, const std::string& name, std::string_view value,
                     Scenario& scenario, std::string* error, bool* known);

}  // namespace vyn::sim::scenario
