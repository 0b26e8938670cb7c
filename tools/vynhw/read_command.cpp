// vynhw read: read barcodes the way a reader library does, and show what the
// library delivers for each: LSCHwInit, a configuration, then per read
// LSCHwStartScan, LSCHwGetDecodeResult until a result or a time limit, and
// LSCHwStopScan.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "configuration_file.h"
#include "demo_texts.h"
#include "failure_report.h"
#include "interruption.h"
#include "json.h"
#include "platform/os.h"
#include "session.h"
#include "sim/terminal.h"
#include "symbology_names.h"

namespace vyn::cli {
namespace {

constexpr long kDefaultTimeoutMs = 2000;
constexpr long kLongestTimeoutMs = 600'000;
constexpr long kMostReads = 100000;
// Between two reads the trigger rests released this long, so that an engine
// that samples or debounces its trigger input sees the release (one that
// latches edges would not need it).
constexpr uint32_t kTriggerRestMs = 5;
// No delivery is this long, so a length still holding it was not touched.
constexpr uint16_t kUntouchedLength = 0xFFFF;
constexpr uint64_t kNsPerMs = 1'000'000;
// How long --reconnect waits for a device that went away, each time, and how
// often it looks.
constexpr auto kReconnectWait = std::chrono::seconds(60);
constexpr auto kReconnectLook = std::chrono::milliseconds(100);

std::vector<OptionSpec> ReadOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back({"config", true,
                     "FILE  the configuration to apply (docs/configuration-file.md; a\n"
                     "regular file of at most 1 MiB)"});
  options.push_back({"count", true,
                     "N  how many reads, 1 to 100000 (default: one per barcode of the\n"
                     "scenario, or 1 on a real port)"});
  options.push_back({"timeout", true,
                     "MS  how long one read waits for a barcode, 1 to 600000 (default\n"
                     "2000)"});
  options.push_back({"reconnect", false,
                     "on the host: when the line hangs up, wait up to 60 s for the\n"
                     "device to come back, power the engine down and up, configure it\n"
                     "again and go on with the count"});
  options.push_back({"json", false,
                     "JSON Lines: one object per read (and per reconnection), then one\n"
                     "for the whole run"});
  options.push_back({"help", false, "this text"});
  return options;
}

std::string ReadUsage() {
  return "usage: vynhw read [options]\n\n"
         "Starts the library (LSCHwInit), applies a configuration\n"
         "(LSCHwSetConfiguration) and reads barcodes: for each read LSCHwStartScan,\n"
         "LSCHwGetDecodeResult again and again until a result or --timeout, then\n"
         "LSCHwStopScan, and the trigger rests released 5 ms before the next read.\n"
         "On the simulated terminal without a scenario (--scenario, or [sim] scenario in\n"
         "the settings) it runs the built-in demo (docs/examples/demo.scn) with its\n"
         "configuration (docs/examples/demo.cfg); otherwise the configuration is the\n"
         "library's default unless --config names one. An engine whose bring-up failed\n"
         "is not read; on the host a line that hangs up ends the run (exit status 1)\n"
         "unless --reconnect is given.\n\n" +
         HelpFooter(ReadOptions());
}

// What became of one read, as the caller tells it from the results.
enum class Outcome { kDelivered, kRejected, kPowerCycled, kNoResult };

// The text becomes the "outcome" field of the JSON output, so another wording changes what scripts
// see. The switch has no default, which lets the compiler point out an enumerator without a case;
// the last return serves only a value outside the enum.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDelivered:
      return "delivered";
    case Outcome::kRejected:
      return "rejected";
    case Outcome::kPowerCycled:
      return "power-cycled";
    case Outcome::kNoResult:
      return "no result";
  }
  return "";
}

// The initial values describe a read in which nothing arrived. ReadOne fills symbology and data
// for a delivered read alone, so the other outcomes are shown with 0 and an empty string.
struct ReadResult {
  int32_t result = LscResultCommFailed;
  Outcome outcome = Outcome::kNoResult;
  uint32_t symbology = 0;
  std::string data;
  uint64_t elapsed_ns = 0;  // since the session opened, at the end of the read
  uint64_t scan_ns = 0;     // from LSCHwStartScan to the last LSCHwGetDecodeResult
};

// A refusal sets the length (to 0); "nothing arrived" leaves it untouched,
// so asking again makes sense only then. Each LSCHwGetDecodeResult waits for
// the engine's first byte itself, so the calls follow each other at once.
// The time limit is on the session's clock, which only the waits move on the
// simulated terminal: a call that left it where it was waited for nothing
// (the port is closed), and asking again would change nothing.
ReadResult ReadOne(const Session& session, uint64_t timeout_ns) {
  ReadResult read;
  const uint32_t hang_ups = session.hang_ups();
  uint8_t buffer[LscDecodeBufferSize] = {};
  uint16_t length = kUntouchedLength;
  uint32_t symbology = 0;
  LSCHwStartScan();
  const uint64_t start_ns = session.elapsed_ns();
  for (uint64_t before_ns = start_ns;; before_ns = session.elapsed_ns()) {
    read.result = LSCHwGetDecodeResult(buffer, &length, &symbology);
    const uint64_t now_ns = session.elapsed_ns();
    if (read.result != LscResultCommFailed || length != kUntouchedLength ||
        now_ns - start_ns >= timeout_ns || now_ns == before_ns || !session.port_open() ||
        session.hang_ups() != hang_ups || Interrupted()) {
      break;
    }
  }
  read.scan_ns = session.elapsed_ns() - start_ns;
  LSCHwStopScan();
  read.elapsed_ns = session.elapsed_ns();
  if (read.result == LscResultSuccess) {
    read.outcome = Outcome::kDelivered;
    read.symbology = symbology;
    read.data.assign(reinterpret_cast<const char*>(buffer), length);
  } else if (read.result == LscResultPowerCycled) {
    read.outcome = Outcome::kPowerCycled;
  } else if (length != kUntouchedLength) {
    read.outcome = Outcome::kRejected;
  }
  return read;
}

// ---- How a read is shown ----

std::string Hex(const std::string& data) {
  std::string out;
  for (const char c : data) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

// The fields are the same for every outcome, so a consumer need not test for them; without a
// delivery symbology is 0, which has no row in the name table, and the name is empty. elapsed_ms
// is a point in time since the session opened, read_ms a duration; 1,500,000 ns gives 1.5.
std::string ReadJson(int number, const ReadResult& read) {
  return JsonObject()
      .Add("read", int64_t{number})
      .Add("result", int64_t{read.result})
      .Add("outcome", OutcomeName(read.outcome))
      .Add("symbology", int64_t{read.symbology})
      .Add("symbology_name", FamilyName(read.symbology))
      .Add("length", static_cast<int64_t>(read.data.size()))
      .Add("data", read.data)
      .Add("data_hex", Hex(read.data))
      .Add("elapsed_ms", static_cast<double>(read.elapsed_ns) / 1e6)
      .Add("read_ms", static_cast<double>(read.scan_ns) / 1e6)
      .str();
}

// The column widths repeat those of the heading in ReadCommand (5, 7, 34 and 6 characters), so
// both have to change together. Without a delivery the row ends after the remark in the symbology
// column.
void PrintRead(int number, const ReadResult& read) {
  std::string what;
  switch (read.outcome) {
    case Outcome::kDelivered:
      what = SymbologyText(read.symbology);
      break;
    case Outcome::kRejected:
      what = "(rejected)";
      break;
    case Outcome::kPowerCycled:
      what = "(invalid interrupt: engine power-cycled)";
      break;
    case Outcome::kNoResult:
      what = "(no result)";
      break;
  }
  if (read.outcome == Outcome::kDelivered) {
    std::printf("%5d %7d  %-34s %6zu  %s\n", number, read.result, what.c_str(), read.data.size(),
                Printable(read.data).c_str());
  } else {
    std::printf("%5d %7d  %s\n", number, read.result, what.c_str());
  }
}

// ---- Configuration ----

// The record to apply and where it came from. A --config file is read before
// the session opens (its errors are the user's to mend); the demo's
// configuration applies only to the demo.
bool ReadConfigurationFile(const Arguments& arguments, LscConfiguration* configuration,
                           std::string* origin) {
  // The defaults go in first, because a file is laid over them; without --config they are the
  // whole record.
  LSCHwGetDefaultSettings(configuration);
  *origin = "default";
  const std::optional<std::string> file = arguments.Value("config");
  if (!file) return true;
  std::vector<std::string> errors;
  const bool ok = LoadConfigurationFile(*file, configuration, &errors);
  for (const std::string& error : errors) std::fprintf(stderr, "vynhw read: %s\n", error.c_str());
  *origin = "default, changed by " + *file;
  return ok;
}

void ApplyDemoConfiguration(LscConfiguration* configuration, std::string* origin) {
  // Works on the record that ReadConfigurationFile has already filled with the defaults.
  // ReadCommand calls it only when --config is absent, so the demo does not override the user's
  // file. No list is passed for errors, as the text is built in.
  ParseConfiguration(kDemoConfiguration, "demo.cfg", configuration, nullptr);
  *origin = "default, changed by the demo's docs/examples/demo.cfg";
}

// A scenario without barcodes still gets one read, so the run shows what an empty engine gives.
// The test for simulated() has to come first, because a session on the host has no terminal to
// ask.
long DefaultCount(Session& session) {
  if (!session.simulated()) return 1;
  const size_t barcodes = session.terminal()->scenario().engine.barcodes.size();
  return barcodes > 0 ? static_cast<long>(barcodes) : 1;
}

// Indexed by the value of the Outcome, from kDelivered at 0 to kNoResult at 3, so a new enumerator
// needs a longer array.
struct Tally {
  int counts[4] = {};
  int& operator[](Outcome outcome) { return counts[static_cast<int>(outcome)]; }
};

// What the tool did about one hang-up of the line.
struct Reconnection {
  bool back = false;  // the device came back within the wait
  uint64_t waited_ms = 0;
  int32_t power_up_result = LscResultCommFailed;
  int32_t configuration_result = LscResultCommFailed;
  bool ok() const { return back && power_up_result == LscResultSuccess; }
};

// Waits until the device is there again, showing the time left on a
// terminal. The port is closed first (the engine powered down), so that the
// device that went away is let go of.
Reconnection Reconnect(const Session& session, const LscConfiguration& configuration) {
  using Clock = std::chrono::steady_clock;
  Reconnection reconnection;
  LSCHwPowerDown();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const auto start = Clock::now();
  const auto deadline = start + kReconnectWait;
  std::fprintf(stderr, "vynhw read: the line hung up: %s; waiting up to %lld s for it%s",
               session.description().c_str(), static_cast<long long>(kReconnectWait.count()),
               terminal ? "" : "\n");
  long shown = -1;
  while (!Interrupted() && Clock::now() < deadline) {
    if (session.DeviceBack()) {
      reconnection.back = true;
      break;
    }
    const long left = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now()).count());
    if (terminal && left != shown) {
      std::fprintf(stderr, "\rvynhw read: the line hung up: %s; waiting for it: %3ld s left ",
                   session.description().c_str(), left);
      shown = left;
    }
    std::this_thread::sleep_for(kReconnectLook);
  }
  if (terminal) std::fputc('\n', stderr);
  reconnection.waited_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  if (!reconnection.back) return reconnection;
  reconnection.power_up_result = LSCHwPowerUp();
  reconnection.configuration_result = LSCHwSetConfiguration(&configuration);
  return reconnection;
}

// A device that did not come back had neither call made: null.
std::string ReconnectionJson(int number, const Session& session, const Reconnection& r) {
  JsonObject object;
  object.Add("reconnection", int64_t{number})
      .Add("path", session.description())
      .Add("back", r.back)
      .Add("waited_ms", static_cast<int64_t>(r.waited_ms));
  if (r.back) {
    object.Add("power_up_result", int64_t{r.power_up_result})
        .Add("configuration_result", int64_t{r.configuration_result});
  } else {
    object.AddRaw("power_up_result", "null").AddRaw("configuration_result", "null");
  }
  return object.str();
}

// The hint of a hang-up once --reconnect has dealt with it, by how the last
// reconnection went.
const char* ReconnectedHint(const Reconnection& last) {
  if (!last.back) {
    return "the device went away (a USB adapter pulled out, the far end closed) and did not "
           "come back while --reconnect waited for it: plug it in again; a USB adapter's "
           "stable name is in /dev/serial/by-id/";
  }
  if (!last.ok()) {
    return "the device went away and came back, but the engine did not come up again ('vynhw "
           "doctor' checks the line)";
  }
  return "the device went away and came back; --reconnect brought the engine up again and went "
         "on";
}

void PrintReconnection(const Reconnection& r) {
  if (!r.back) {
    std::printf("      (the device did not come back within %lld s)\n",
                static_cast<long long>(kReconnectWait.count()));
    return;
  }
  std::printf("      (reconnected after %.1f s: LSCHwPowerUp %d, LSCHwSetConfiguration %d)\n",
              static_cast<double>(r.waited_ms) / 1e3, r.power_up_result, r.configuration_result);
}

}  // namespace

int ReadCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, ReadOptions());
  const long count_asked = arguments.Number("count", 0);
  const long timeout_ms = arguments.Number("timeout", kDefaultTimeoutMs);
  if (!arguments.ok()) return UsageError("read", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(ReadUsage().c_str(), stdout);
    return kExitOk;
  }
  if (arguments.Value("count") && (count_asked < 1 || count_asked > kMostReads)) {
    return UsageError("read", "--count wants 1 to " + std::to_string(kMostReads));
  }
  if (timeout_ms < 1 || timeout_ms > kLongestTimeoutMs) {
    return UsageError("read", "--timeout wants 1 to " + std::to_string(kLongestTimeoutMs));
  }
  if (!arguments.positional().empty()) {
    return UsageError("read", "unexpected argument '" + arguments.positional()[0] + "'");
  }
  LscConfiguration configuration;
  std::string configuration_origin;
  if (!ReadConfigurationFile(arguments, &configuration, &configuration_origin)) return kExitUsage;

  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, kDemoScenario, &error);
  if (!session) {
    std::fprintf(stderr, "vynhw read: %s", error.c_str());
    return kExitUsage;
  }
  if (session->demo() && !arguments.Value("config")) {
    ApplyDemoConfiguration(&configuration, &configuration_origin);
  }
  const bool json = arguments.Flag("json");
  const bool reconnect = arguments.Flag("reconnect");
  const long count = count_asked > 0 ? count_asked : DefaultCount(*session);

  const int32_t init_result = session->Init();
  const int32_t configuration_result = LSCHwSetConfiguration(&configuration);
  if (!json) {
    std::printf("backend:               %s\n", session->backend_name());
    std::printf("engine:                %s%s\n", session->description().c_str(),
                session->demo() ? " (the demo, docs/examples/demo.scn)" : "");
    std::printf("configuration:         %s\n", configuration_origin.c_str());
    std::printf("LSCHwInit:             %d\n", init_result);
    std::printf("LSCHwSetConfiguration: %d\n\n", configuration_result);
    std::printf(" read  result  %-34s length  data\n", "symbology");
  }

  // Why the run ends before its count, when it does.
  std::string stopped;
  if (init_result != LscResultSuccess) {
    stopped = "LSCHwInit failed with " + std::to_string(init_result);
  } else if (!session->port_open()) {
    stopped = "the engine does not work (its bring-up failed): no read was attempted";
  }
  Tally tally;
  long done = 0;
  int reconnections = 0;
  Reconnection last_reconnection;
  bool hung_up = false;
  // Hang-ups of the line up to the last reconnection; one more means the line
  // is down (it may have gone while a read was being acknowledged).
  uint32_t hang_ups = session->hang_ups();
  const uint64_t timeout_ns = static_cast<uint64_t>(timeout_ms) * kNsPerMs;
  for (int number = 1; number <= count && stopped.empty() && !Interrupted();) {
    if (number > 1) os::Sleep(kTriggerRestMs);
    ReadResult read;
    if (session->hang_ups() == hang_ups) read = ReadOne(*session, timeout_ns);
    if (session->hang_ups() != hang_ups && read.outcome != Outcome::kDelivered) {
      hung_up = true;
      if (!reconnect || Interrupted()) break;
      const Reconnection reconnection = Reconnect(*session, configuration);
      last_reconnection = reconnection;
      hang_ups = session->hang_ups();
      ++reconnections;
      if (json) {
        std::puts(ReconnectionJson(reconnections, *session, reconnection).c_str());
      } else {
        PrintReconnection(reconnection);
      }
      std::fflush(stdout);
      if (!reconnection.ok() && !Interrupted()) {
        stopped = reconnection.back ? "the engine did not come up again after the line hung up"
                                    : "the device did not come back";
      }
      continue;  // the same read again
    }
    ++tally[read.outcome];
    ++done;
    if (json) {
      std::puts(ReadJson(number, read).c_str());
    } else {
      PrintRead(number, read);
    }
    std::fflush(stdout);
    if (!session->port_open() && !Interrupted()) {
      stopped = "the engine stopped working after read " + std::to_string(number);
    }
    ++number;
  }
  const uint64_t wire_ns = session->elapsed_ns();
  // A port that never opened had nothing on its wire.
  const bool opened = session->port_opened();
  LSCHwDeinit();

  const int delivered = tally[Outcome::kDelivered];
  const bool hang_up_ended = hung_up && !reconnect;
  if (reconnections > 0)
    ReplaceHint(platform::FailedStep::kLineHungUp, ReconnectedHint(last_reconnection));
  const int status =
      EndStatus(delivered > 0 && stopped.empty() && !hang_up_ended ? kExitOk : kExitFailed);
  if (json) {
    JsonObject summary;
    summary.Add("reads", int64_t{done})
        .Add("delivered", int64_t{delivered})
        .Add("rejected", int64_t{tally[Outcome::kRejected]})
        .Add("power_cycled", int64_t{tally[Outcome::kPowerCycled]})
        .Add("no_result", int64_t{tally[Outcome::kNoResult]})
        .Add("backend", session->backend_name())
        .Add("engine", session->description())
        .Add("configuration", configuration_origin)
        .Add("init_result", int64_t{init_result})
        .Add("configuration_result", int64_t{configuration_result})
        .Add("port_opened", opened);
    if (opened) {
      summary.Add("wire_ms", static_cast<double>(wire_ns) / 1e6);
    } else {
      summary.AddRaw("wire_ms", "null");
    }
    summary.Add("reconnections", int64_t{reconnections});
    std::puts(AddEnd(summary, status).str().c_str());
  } else {
    std::printf("\n%ld %s: %d delivered, %d rejected, %d power-cycled, %d without a result\n", done,
                done == 1 ? "read" : "reads", delivered, tally[Outcome::kRejected],
                tally[Outcome::kPowerCycled], tally[Outcome::kNoResult]);
    if (reconnections > 0) std::printf("reconnections: %d\n", reconnections);
    if (opened) {
      std::printf("%s %s\n", session->simulated() ? "virtual wire time:" : "wire time:",
                  FormatDuration(wire_ns).c_str());
    } else {
      std::printf("port: not opened\n");
    }
  }
  if (stopped.empty() && !hang_up_ended && delivered == 0) stopped = "no read was delivered";
  ReportEnd("read", status, stopped);
  return status;
}

}  // namespace vyn::cli
