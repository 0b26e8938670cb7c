/*
 * The engine revision comes from a default-constructed EngineScenario, so the printed text follows
 * that default.
 */
#include "version.h"

#include <cstdio>

#include "sim/engine/engine_scenario.h"

namespace vyn::cli {

void PrintVersion(const char* name) {
  std::printf("%s %s (library %s, engine model %s)\n", name, VYNHW_VERSION, VYNHW_VERSION,
              engine::EngineScenario{}.revision.c_str());
}

}  // namespace vyn::cli
