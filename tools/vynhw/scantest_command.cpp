// vynhw scantest: start the library, run one scan test and show each read
// record as the library filled it.
#include <cstdio>
#include <string>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "json.h"
#include "session.h"

namespace vyn::cli {
namespace {

constexpr long kDefaultSelector = 1;
constexpr long kDefaultCount = 3;
// This bounds the record vector that the command allocates before the library is called.
constexpr long kMostRecords = 1000;
// The selector gets four bits of the mode word, so the command line accepts 0..15 even though
// fewer are valid.
constexpr long kLargestSelectorField = 0xF;
// Used only to explain a refusal: 0 and 9..15 still go to the library, which decides about them.
constexpr long kLastSelector = 8;
constexpr uint32_t kScanTestKind = 2;
constexpr uint32_t kSelectorShift = 8;
constexpr size_t kDataField = sizeof(ScanTestResult::Data);

// On the simulated terminal, unless a scenario is chosen, the engine has a
// few reads to report.
constexpr const char* kDemoScenario =
    "[engine.scan_test]\n"
    "interval_ms = 80\n"
    "read = 0x0B \"4901234567894\"\n"
    "read = no-read\n"
    "read = 0x01 tail 0x0D \"VYN-0042\"\n";

std::vector<OptionSpec> ScanTestOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back(
      {"selector", true, "N      selector 1..8 (default 1); others are passed on and refused"});
  options.push_back({"count", true, "N         read records to collect, 0..1000 (default 3)"});
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string ScanTestUsage() {
  return "usage: vynhw scantest [--selector N] [--count N] [options]\n\n"
         "Starts the library (LSCHwInit) and runs one scan test (LSCHwScanTest, test\n"
         "kind 2) that collects --count read records, then shows each record.\n"
         "The simulated engine's read records come from the [engine.scan_test] section\n"
         "of the scenario (docs/scenario.md); without a scenario a built-in demo has\n"
         "three. Exit status 0 when the test ran, 1 when it was refused.\n\n" +
         HelpFooter(ScanTestOptions());
}

// The data bytes a record holds, as far as its Data field reaches.
std::string RecordData(const ScanTestResult& record) {
  // A DataLength larger than the field is cut to the field's size, so the string never takes bytes
  // from beyond the record's Data.
  const size_t n = record.DataLength < kDataField ? record.DataLength : kDataField;
  return std::string(reinterpret_cast<const char*>(record.Data), n);
}

// Printable for a person: other bytes as \xHH.
std::string Printable(const std::string& bytes) {
  std::string out;
  // Taking each byte as unsigned keeps 0x80..0xFF above 0x7F, so they are escaped and not seen as
  // negative characters.
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      // An escape is four characters and the terminating null, for example 0x0D becomes \x0D, so
      // eight bytes are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

int ScanTestCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, ScanTestOptions());
  const long selector = arguments.Number("selector", kDefaultSelector);
  const long count = arguments.Number("count", kDefaultCount);
  if (!arguments.ok()) return UsageError("scantest", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(ScanTestUsage().c_str(), stdout);
    return 0;
  }
  // A larger value would spill out of its field: 16 shifted by 8 sets bit 12 of the mode.
  // Selectors 0 and 9..15 pass here on purpose, to show the library's own answer.
  if (selector < 0 || selector > kLargestSelectorField) {
    return UsageError("scantest", "--selector must fit in four bits (0..15)");
  }
  // Must come before the vector is sized, because a negative count cast to size_t would ask for an
  // enormous allocation.
  if (count < 0 || count > kMostRecords) {
    return UsageError("scantest", "--count must be 0..1000");
  }
  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, kDemoScenario, &error);
  if (!session) {
    // The format has no newline because the messages Session::Open sets end with one.
    std::fprintf(stderr, "vynhw scantest: %s", error.c_str());
    return kExitUsage;
  }

  // A failed bring-up does not end the command. The test is still called, and both results are
  // shown side by side.
  const int32_t init_result = session->Init();
  // The shift binds tighter than the |, so selector 1 gives 0x002 | 0x100 = 0x102 and selector 8
  // gives 0x802.
  const uint32_t mode = kScanTestKind | static_cast<uint32_t>(selector) << kSelectorShift;
  // Records the test does not reach stay cleared, as a caller keeps them.
  std::vector<ScanTestResult> records(static_cast<size_t>(count), ScanTestResult{});
  const uint64_t before_ns = session->elapsed_ns();
  // The library fills the vector in place, so it must hold at least count records. With --count 0
  // it is empty and data() may be null.
  const int32_t result = LSCHwScanTest(mode, static_cast<int32_t>(count), records.data());
  // Measured on the session's clock, so on the simulated terminal this is simulated time and not
  // how long the command ran.
  const uint64_t test_ns = session->elapsed_ns() - before_ns;
  const int status = EndStatus(result == LscResultSuccess ? kExitOk : kExitFailed);

  if (arguments.Flag("json")) {
    std::vector<std::string> items;
    // JSON lists all count records even when the test was refused; those not filled appear with
    // decoded false. The text form shows records only after a success.
    for (const ScanTestResult& record : records) {
      items.push_back(JsonObject()
                          .Add("decoded", record.Decoded != 0)
                          .Add("tail_byte", int64_t{record.TailByte})
                          .Add("symbology", int64_t{record.Symbology})
                          .Add("data_length", int64_t{record.DataLength})
                          .Add("data", RecordData(record))
                          .str());
    }
    JsonObject object;
    object.Add("init_result", int64_t{init_result})
        .Add("engine", session->description())
        .Add("mode", int64_t{mode})
        .Add("result", int64_t{result})
        .Add("test_ms", static_cast<double>(test_ns) / 1e6)
        .AddRaw("records", JsonArray(items));
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    std::printf("engine:         %s\n", session->description().c_str());
    std::printf("LSCHwInit:      %d\n", init_result);
    std::printf("LSCHwScanTest:  %d (mode 0x%03X, %ld records)\n", result, mode, count);
    std::printf("test took:      %s on the wire\n", FormatDuration(test_ns).c_str());
    if (result == LscResultSuccess && count > 0) {
      std::printf("  #  decoded  symbology  tail  length  data\n");
      for (size_t i = 0; i < records.size(); ++i) {
        const ScanTestResult& r = records[i];
        // A record without a decode gets just its number and "no", since its other fields carry no
        // read.
        if (r.Decoded == 0) {
          std::printf("%3zu  no\n", i);
          continue;
        }
        std::printf("%3zu  yes      0x%04X     0x%02X  %-6u  %s\n", i, r.Symbology, r.TailByte,
                    r.DataLength, Printable(RecordData(r)).c_str());
      }
    }
  }
  // Runs after a refused test as well, and while the session still exists, because the library
  // works on the session's backend.
  LSCHwDeinit();
  std::string why = "LSCHwScanTest refused the test with " + std::to_string(result);
  // Adds the likely reason only when the selector is outside 1..8, for example 9; otherwise the
  // result number has to speak for itself.
  if (selector < 1 || selector > kLastSelector) {
    why += ": selector " + std::to_string(selector) + " is not one of 1.." +
           std::to_string(kLastSelector);
  }
  ReportEnd("scantest", status, why);
  return status;
}

}  // namespace vyn::cli
