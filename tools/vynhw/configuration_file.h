// A configuration record as a text a person can edit: changes to a starting
// record (the library's default configuration), one per line. The format is
// described in docs/configuration-file.md:
//
//   # GS1-128 with its identifier, Code 39 without its check character
//   disable = codabar, slot.8
//   code128.option = 0x04
//   slot.0.check_transmit = 0
//   decode_level = 3
//
// Every line that is not blank, a comment or a known key with a valid value
// is an error, reported with its line number; the lines that are right still
// apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VynHw.h"

namespace vyn::cli {

// Applies the text to `*configuration`. Errors read "ORIGIN:N: ...", or
// "line N: ..." without an origin. True when there were none.
bool ParseConfiguration(std::string_view text, const std::string& origin,
                        LscConfiguration* configuration, std::vector<std::string>* errors);
// The same for a file; "PATH: cannot read" when it cannot be read.
bool LoadConfigurationFile(const std::string& path, LscConfiguration* configuration,
                           std::vector<std::string>* errors);

}  // namespace vyn::cli
