// A caller of libVynHw.so (VynHw.dll on Windows) as a reader library would be
// one: it loads the library, finds the exports by name and calls them in the
// documented order. The integration tests run it as a process of its own,
// with the settings file (VYNHW_SETTINGS) choosing the backend.
//
//   vynhw_host_caller LIBRARY [--cycles N] [--reads N] [--read-limit-ms MS]
//                     [--read-pause-ms MS] [--resources-every N]
//
// A cycle is LSCHwInit, the configuration, the reads and LSCHwDeinit; the
// cycles after the first start the library again in the same process.
// Before each read the trigger stays released for the pause, as between
// two presses of a trigger key: an engine samples its trigger line and may
// miss a release of a few microseconds.
// One line per step on standard output: "step NAME RESULT MILLISECONDS",
// then what the step found: "revision TEXT", and per read "read N RESULT
// SYMBOLOGY DATA" with the data in hexadecimal ("-" when none came).
// With --resources-every N, after every N reads: "resources READS FDS RSS_KB",
// the process's open file descriptors and resident memory, for soaks.
// Exit status 0 when every export could be found, whatever they returned.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "VynHw.h"
#include "caller_library.h"

namespace {

// Far beyond any step's time, and beyond what the reads may take; the tests
// kill the caller long before this.
constexpr long kWatchdogSeconds = 120;
constexpr long kDefaultReadLimitMs = 5000;
// The length a call that delivered nothing leaves untouched.
constexpr uint16_t kNoLength = 0xFFFF;

using Clock = std::chrono::steady_clock;

struct Timing {
  long limit_ms;        // the longest a read may take
  long pause_ms;        // the trigger released before each read
  int resources_every;  // reads between two resource lines; 0: none
};

struct Exports {
  decltype(&LSCHwInit) init;
  decltype(&LSCHwDeinit) deinit;
  decltype(&LSCHwGetModuleInfo) get_module_info;
  decltype(&LSCHwFWGetFirmwareVersion) get_firmware_version;
  decltype(&LSCHwGetDefaultSettings) get_default_settings;
  decltype(&LSCHwSetConfiguration) set_configuration;
  decltype(&LSCHwStartScan) start_scan;
  decltype(&LSCHwGetDecodeResult) get_decode_result;
  decltype(&LSCHwStopScan) stop_scan;
};

template <typename F>
bool Find(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(FindExport(library, name));
  if (*function == nullptr) std::fprintf(stderr, "caller: no export %s\n", name);
  return *function != nullptr;
}

bool FindExports(void* library, Exports* e) {
  bool ok = Find(library, "LSCHwInit", &e->init);
  ok = Find(library, "LSCHwDeinit", &e->deinit) && ok;
  ok = Find(library, "LSCHwGetModuleInfo", &e->get_module_info) && ok;
  ok = Find(library, "LSCHwFWGetFirmwareVersion", &e->get_firmware_version) && ok;
  ok = Find(library, "LSCHwGetDefaultSettings", &e->get_default_settings) && ok;
  ok = Find(library, "LSCHwSetConfiguration", &e->set_configuration) && ok;
  ok = Find(library, "LSCHwStartScan", &e->start_scan) && ok;
  ok = Find(library, "LSCHwGetDecodeResult", &e->get_decode_result) && ok;
  ok = Find(library, "LSCHwStopScan", &e->stop_scan) && ok;
  return ok;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs one export call and reports it as a step.
template <typename Call>
int32_t Step(const char* name, Call call) {
  const Clock::time_point start = Clock::now();
  const int32_t result = call();
  std::printf("step %s %d %.1f\n", name, result, MillisecondsSince(start));
  std::fflush(stdout);
  return result;
}

std::string Hex(const uint8_t* data, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += byte;
  }
  return text.empty() ? "-" : text;
}

// One read as a reader library does it: pull the trigger, ask until
// something is delivered or refused or the time is up, release the trigger.
void Read(const Exports& e, int number, long limit_ms) {
  Step("start_scan", e.start_scan);
  uint8_t data[LscDecodeBufferSize] = {};
  uint16_t length = kNoLength;
  uint32_t symbology = 0;
  const Clock::time_point start = Clock::now();
  int32_t result = LscResultCommFailed;
  do {
    length = kNoLength;
    symbology = 0;
    result = e.get_decode_result(data, &length, &symbology);
  } while (result == LscResultCommFailed && length == kNoLength &&
           MillisecondsSince(start) < static_cast<double>(limit_ms));
  std::printf("step get_decode_result %d %.1f\n", result, MillisecondsSince(start));
  const size_t delivered = length == kNoLength || length > sizeof data ? 0 : length;
  std::printf("read %d %d %u %s\n", number, result, symbology, Hex(data, delivered).c_str());
  std::fflush(stdout);
  Step("stop_scan", e.stop_scan);
}


void Cycle(const Exports& e, int reads, const Timing& timing) {
  Step("init", e.init);
  LscModuleInfo info = {};
  e.get_module_info(&info);
  std::printf("revision %s\n", info.Revision);
  char firmware[LscFirmwareVersionBufferSize] = {};
  Step("firmware_version", [&] { return e.get_firmware_version(firmware); });

  LscConfiguration configuration = {};
  Step("default_settings", [&] { return e.get_default_settings(&configuration); });
  Step("set_configuration", [&] { return e.set_configuration(&configuration); });
  for (int i = 1; i <= reads; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.pause_ms));
    Read(e, i, timing.limit_ms);
    if (timing.resources_every > 0 && i % timing.resources_every == 0) {
      std::printf("resources %d %d %ld\n", i, OpenDescriptors(), ResidentKilobytes());
      std::fflush(stdout);
    }
  }
  Step("deinit", e.deinit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(
        "usage: vynhw_host_caller LIBRARY [--cycles N] [--reads N] [--read-limit-ms MS]\n"
        "                         [--read-pause-ms MS] [--resources-every N]\n",
        stderr);
    return 2;
  }
  int cycles = 1;
  int reads = 0;
  long read_limit_ms = kDefaultReadLimitMs;
  long read_pause_ms = 0;
  int resources_every = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--reads") == 0) reads = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--read-limit-ms") == 0) read_limit_ms = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--read-pause-ms") == 0) read_pause_ms = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--resources-every") == 0) resources_every = std::atoi(argv[i + 1]);
  }
  // A caller left behind by a dead test ends on its own.
  const long longest_reads_ms = static_cast<long>(cycles) * reads * (read_limit_ms + read_pause_ms);
  const long watchdog_s = kWatchdogSeconds + longest_reads_ms / 1000;
  std::thread([watchdog_s] {
    std::this_thread::sleep_for(std::chrono::seconds(watchdog_s));
    std::fputs("caller: watchdog expired\n", stderr);
    std::_Exit(124);
  }).detach();

  void* library = OpenLibrary(argv[1]);
  if (library == nullptr) return 1;
  Exports e{};
  if (!FindExports(library, &e)) return 1;

  const Timing timing{read_limit_ms, read_pause_ms, resources_every};
  for (int cycle = 1; cycle <= cycles; ++cycle) Cycle(e, reads, timing);
  // The library's workers run to the end of the process: it is never unloaded.
  return 0;
}
