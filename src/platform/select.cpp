// Which backend the process runs on.
#include <atomic>

#include "platform/platform.h"
#include "sim/terminal.h"

namespace vyn::platform {

namespace {
std::atomic<const Backend*> g_installed{nullptr};
}  // namespace

const Backend* Installed() { return g_installed.load(); }

void Install(const Backend* backend) { g_installed.store(backend); }

const Backend& Current() {
  if (const Backend* backend = g_installed.load()) return *backend;
  return sim::DefaultTerminal().backend();
}

}  // namespace vyn::platform
