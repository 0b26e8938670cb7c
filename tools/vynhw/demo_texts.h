// The demo of 'vynhw read', compiled in from docs/examples/ so that the tool
// runs what the files say: the scenario and the configuration changes.
#pragma once

namespace vyn::cli {

extern const char* const kDemoScenario;       // docs/examples/demo.scn
extern const char* const kDemoConfiguration;  // docs/examples/demo.cfg

}  // namespace vyn::cli
