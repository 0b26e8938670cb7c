// vynhw read: read barcodes the way a reader library does, and show what the
// library delivers for each: LSCHwInit, a configuration, then per read
// LSCHwStartScan, LSCHwGetDecodeResult until a result or a time limit, and
// LSCHwStopScan.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VynHw.h"
#include "commands.h"
#include "configuration_file.h"
#include "demo_texts.h"
#include "json.h"
#include "session.h"
#include "sim/terminal.h"

namespace vyn::cli {
namespace {

constexpr uint32_t kPollMs = 50;
constexpr uint64_t kReadLimitNs = 2'000'000'000;
constexpr long kMostReads = 100000;
// No delivery is this long, so a length still holding it was not touched.
constexpr uint16_t kUntouchedLength = 0xFFFF;
constexpr uint8_t kGs = 0x1D;

std::vector<OptionSpec> ReadOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back(
      {"config", true, "FILE     the configuration to apply (docs/configuration-file.md)"});
  options.push_back({"count", true,
                     "N         how many reads (default: one per barcode of the\n"
                     "                   scenario, or 1 on a real port)"});
  options.push_back({"json", false, "           one JSON object per read instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string ReadUsage() {
  return "usage: vynhw read [options]\n\n"
         "Starts the library (LSCHwInit), applies a configuration (LSCHwSetConfiguration) and\n"
         "reads barcodes: for each read LSCHwStartScan, LSCHwGetDecodeResult every 50 ms until\n"
         "a result or 2 s, LSCHwStopScan. Without --scenario it runs the built-in demo\n"
         "(docs/examples/demo.scn) with its configuration (docs/examples/demo.cfg); otherwise\n"
         "the configuration is the library's default unless --config names one.\n\noptions:\n" +
         DescribeOptions(ReadOptions());
}

// What became of one read, as the caller tells it from the results.
enum class Outcome { kDelivered, kRejected, kPowerCycled, kNoResult };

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

struct ReadResult {
  int32_t result = LscResultCommFailed;
  Outcome outcome = Outcome::kNoResult;
  uint32_t symbology = 0;
  std::string data;
  uint64_t elapsed_ns = 0;  // since the session opened, at the end of the read
};

// A refusal sets the length (to 0); "nothing arrived" leaves it untouched,
// so asking again makes sense only then.
ReadResult ReadOne(const Session& session) {
  ReadResult read;
  uint8_t buffer[LscDecodeBufferSize] = {};
  uint16_t length = kUntouchedLength;
  uint32_t symbology = 0;
  LSCHwStartScan();
  const uint64_t deadline_ns = session.elapsed_ns() + kReadLimitNs;
  while (true) {
    read.result = LSCHwGetDecodeResult(buffer, &length, &symbology);
    if (read.result != LscResultCommFailed || length != kUntouchedLength ||
        session.elapsed_ns() >= deadline_ns) {
      break;
    }
    session.Sleep(kPollMs);
  }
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

struct SymbologyName {
  uint32_t code;
  const char* name;
};

// The caller codes whose family has a name; the others are shown by number.
constexpr SymbologyName kSymbologyNames[] = {
    {2, "UPC/EAN"}, {3, "UPC/EAN"},   {5, "UPC/EAN"},  {7, "UPC/EAN"},   {8, "Code 39"},
    {9, "Codabar"}, {13, "Code 128"}, {15, "GS1-128"}, {23, "Code 128"},
};

// "Code 39", "UPC/EAN + 2-char add-on", or "" for a code whose family has no name.
std::string FamilyName(uint32_t code) {
  const uint32_t base = code & ~static_cast<uint32_t>(LscAddon5Flag | LscAddon2Flag);
  for (const SymbologyName& entry : kSymbologyNames) {
    if (entry.code != base) continue;
    std::string name = entry.name;
    if (code & LscAddon2Flag) name += " + 2-char add-on";
    if (code & LscAddon5Flag) name += " + 5-char add-on";
    return name;
  }
  return "";
}

// "Code 39 (8)", "UPC/EAN + 2-char add-on (0x4003)", or "code 10".
std::string SymbologyText(uint32_t code) {
  const std::string family = FamilyName(code);
  if (family.empty()) return "code " + std::to_string(code);
  char number[16];
  std::snprintf(number, sizeof number, code > 0xFF ? " (0x%X)" : " (%u)", code);
  return family + number;
}

// Printable ASCII as it is, GS as <GS>, every other byte as \xHH.
std::string Printable(const std::string& data) {
  std::string out;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kGs) {
      out += "<GS>";
    } else if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

std::string Hex(const std::string& data) {
  std::string out;
  for (const char c : data) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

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
      .str();
}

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

// The record to apply and where it came from; false after errors.
bool ChooseConfiguration(const Arguments& arguments, LscConfiguration* configuration,
                         std::string* origin) {
  LSCHwGetDefaultSettings(configuration);
  std::vector<std::string> errors;
  bool ok = true;
  if (const std::optional<std::string> file = arguments.Value("config")) {
    ok = LoadConfigurationFile(*file, configuration, &errors);
    *origin = "default, changed by " + *file;
  } else if (!arguments.Value("scenario") && !arguments.Value("port")) {
    ok = ParseConfiguration(kDemoConfiguration, "demo.cfg", configuration, &errors);
    *origin = "default, changed by the demo's docs/examples/demo.cfg";
  } else {
    *origin = "default";
  }
  for (const std::string& error : errors) std::fprintf(stderr, "vynhw read: %s\n", error.c_str());
  return ok;
}

long DefaultCount(Session& session) {
  if (!session.simulated()) return 1;
  const size_t barcodes = session.terminal()->scenario().engine.barcodes.size();
  return barcodes > 0 ? static_cast<long>(barcodes) : 1;
}

}  // namespace

int ReadCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, ReadOptions());
  const long count_asked = arguments.Number("count", 0);
  if (!arguments.ok()) return UsageError("read", arguments.error(), ReadUsage());
  if (arguments.Flag("help")) {
    std::fputs(ReadUsage().c_str(), stdout);
    return 0;
  }
  if (arguments.Value("count") && (count_asked < 1 || count_asked > kMostReads)) {
    return UsageError("read", "--count wants 1 to " + std::to_string(kMostReads), ReadUsage());
  }
  if (!arguments.positional().empty()) {
    return UsageError("read", "unexpected argument '" + arguments.positional()[0] + "'",
                      ReadUsage());
  }
  LscConfiguration configuration;
  std::string configuration_origin;
  if (!ChooseConfiguration(arguments, &configuration, &configuration_origin)) return 1;

  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, kDemoScenario, &error);
  if (!session) {
    std::fprintf(stderr, "vynhw read: %s", error.c_str());
    return 1;
  }
  const bool json = arguments.Flag("json");
  const long count = count_asked > 0 ? count_asked : DefaultCount(*session);

  const int32_t init_result = LSCHwInit();
  const int32_t configuration_result = LSCHwSetConfiguration(&configuration);
  if (!json) {
    const bool demo = session->simulated() && !arguments.Value("scenario");
    std::printf("engine:                %s%s\n", session->description().c_str(),
                demo ? " (the demo, docs/examples/demo.scn)" : "");
    std::printf("configuration:         %s\n", configuration_origin.c_str());
    std::printf("LSCHwInit:             %d\n", init_result);
    std::printf("LSCHwSetConfiguration: %d\n\n", configuration_result);
    std::printf(" read  result  %-34s length  data\n", "symbology");
  }
  if (init_result != LscResultSuccess) {
    std::fprintf(stderr, "vynhw read: LSCHwInit failed with %d\n", init_result);
    return 1;
  }

  int tally[4] = {};
  for (int number = 1; number <= count; ++number) {
    const ReadResult read = ReadOne(*session);
    ++tally[static_cast<int>(read.outcome)];
    if (json) {
      std::puts(ReadJson(number, read).c_str());
    } else {
      PrintRead(number, read);
    }
    std::fflush(stdout);
  }
  const uint64_t wire_ns = session->elapsed_ns();
  LSCHwDeinit();

  if (!json) {
    std::printf("\n%ld %s: %d delivered, %d rejected, %d power-cycled, %d without a result\n",
                count, count == 1 ? "read" : "reads", tally[static_cast<int>(Outcome::kDelivered)],
                tally[static_cast<int>(Outcome::kRejected)],
                tally[static_cast<int>(Outcome::kPowerCycled)],
                tally[static_cast<int>(Outcome::kNoResult)]);
    std::printf("%s %s\n", session->simulated() ? "virtual wire time:" : "wire time:",
                FormatDuration(wire_ns).c_str());
  }
  return 0;
}

}  // namespace vyn::cli
