// Which backend the process runs on: the one installed, or else the one the
// settings name ("backend"), the simulated terminal by default; none at all
// when the settings cannot be used (refused_backend.h).
#include <atomic>
#include <string>

#include "platform/native.h"
#include "platform/platform.h"
#include "platform/refused_backend.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "sim/terminal.h"

namespace vyn::platform {

namespace {

// Null until a backend is installed. The pointer is not owned here, so an installed backend must
// outlive its use.
std::atomic<const Backend*> g_installed{nullptr};

const Backend& SimulatedTerminal() {
  const std::string& problem = sim::DefaultScenarioProblem();
  if (!problem.empty()) return RefusedBackend(problem);
  return sim::DefaultTerminal().backend();
}

struct BackendChoice {
  const char* name;
  const Backend& (*make)();
};

// Row 0 serves twice: it is the default when no "backend" is set and the fallback for a name that
// matches no row.
constexpr BackendChoice kBackends[] = {
    {"sim", SimulatedTerminal},
    {native::kBackendName, native::ProcessBackend},
};

const Backend& ChosenBackend() {
  static const Backend& chosen = []() -> const Backend& {
    const std::string& refusal = ProcessSettingsRefusal();
    if (!refusal.empty()) return RefusedBackend(refusal);
    // Names compare without regard to case, as the settings check them.
    const std::string name = FoldCase(ProcessSettings().GetOr("backend", kBackends[0].name));
    for (const BackendChoice& choice : kBackends) {
      if (name == choice.name) return choice.make();
    }
    return RefusedBackend("backend '" + name + "' is not built in");
  }();
  return chosen;
}

}  // namespace

const Backend* Installed() { return g_installed.load(); }

void Install(const Backend* backend) { g_installed.store(backend); }

const Backend& Current() {
  // One load both tests and yields the pointer, so an Install(nullptr) in between cannot cause a
  // null dereference.
  if (const Backend* backend = g_installed.load()) return *backend;
  return ChosenBackend();
}

}  // namespace vyn::platform
