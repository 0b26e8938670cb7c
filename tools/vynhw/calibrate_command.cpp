// vynhw calibrate: start the library, run one laser calibration as a caller
// drives it (On, result calls until one delivers, Off) and show the twelve
// values.
#include <cstdio>
#include <string>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "interruption.h"
#include "json.h"
#include "session.h"

namespace vyn::cli {
namespace {

constexpr long kDefaultPolls = 100;
constexpr long kMostPolls = 100000;
// Taken from the array itself, so both output loops follow its length.
constexpr size_t kWords = sizeof(CalibResult::Word) / sizeof(CalibResult::Word[0]);

std::vector<OptionSpec> CalibrateOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  // The padding in these help texts only lines them up in the source; DescribeOptions splits them
  // at blanks.
  options.push_back(
      {"polls", true, "N         result calls before giving up, each about 10 ms (default 100)"});
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string CalibrateUsage() {
  return "usage: vynhw calibrate [--polls N] [options]\n\n"
         "Starts the library (LSCHwInit), switches laser calibration on, calls\n"
         "LSCHwGetCalibResult until it delivers (at most --polls times), switches\n"
         "calibration off and shows the twelve values. Exit status 0 when a result\n"
         "came, 1 when none did.\n\n" +
         HelpFooter(CalibrateOptions());
}

}  // namespace

int CalibrateCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, CalibrateOptions());
  // Read before the ok() check, because a --polls that is not a number sets the error here.
  const long polls = arguments.Number("polls", kDefaultPolls);
  if (!arguments.ok()) return UsageError("calibrate", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(CalibrateUsage().c_str(), stdout);
    return 0;
  }
  if (polls < 1 || polls > kMostPolls) {
    return UsageError("calibrate", "--polls must be 1..100000");
  }
  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, "", &error);
  if (!session) {
    std::fprintf(stderr, "vynhw calibrate: %s", error.c_str());
    return kExitUsage;
  }

  // The result is shown but decides nothing: the calibration is tried whatever it is, and the exit
  // status depends on the calibration result alone.
  const int32_t init_result = session->Init();
  // Taken after Init, so that the time shown covers On, the result calls and Off, but not the
  // bring-up.
  const uint64_t before_ns = session->elapsed_ns();
  LSCHwLaserCalibrationOn();
  CalibResult result = {};
  int32_t result_code = LscResultNoServiceResult;
  long calls = 0;
  // Ends on the first success, after `polls` calls or on a stop signal, whichever comes first.
  // With --polls 1 there is one call at most; a signal that came earlier leaves `calls` at 0.
  while (calls < polls && result_code != LscResultSuccess && !Interrupted()) {
    result_code = LSCHwGetCalibResult(&result);
    ++calls;
  }
  // The loop has no other way out than its condition, so calibration is switched off after a
  // success, after giving up and after a stop signal alike.
  LSCHwLaserCalibrationOff();
  const uint64_t took_ns = session->elapsed_ns() - before_ns;
  const bool obtained = result_code == LscResultSuccess;
  // Computed once and used for both the JSON's exit_status and the return value, so the two agree.
  const int status = EndStatus(obtained ? kExitOk : kExitFailed);

  if (arguments.Flag("json")) {
    std::vector<std::string> words;
    // Without a result the list stays empty and "words" is an empty array, rather than twelve
    // zeros that would look like values.
    for (size_t k = 0; k < kWords && obtained; ++k) words.push_back(std::to_string(result.Word[k]));
    JsonObject object;
    object.Add("init_result", int64_t{init_result})
        .Add("engine", session->description())
        .Add("result", int64_t{result_code})
        .Add("calls", int64_t{calls})
        .Add("calibration_ms", static_cast<double>(took_ns) / 1e6)
        .AddRaw("words", JsonArray(words));
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    std::printf("engine:              %s\n", session->description().c_str());
    std::printf("LSCHwInit:           %d\n", init_result);
    std::printf("LSCHwGetCalibResult: %d after %ld call%s\n", result_code, calls,
                calls == 1 ? "" : "s");
    std::printf("calibration took:    %s on the wire\n", FormatDuration(took_ns).c_str());
    for (size_t k = 0; k < kWords && obtained; ++k) {
      std::printf("  word %2zu: %5u (0x%04X)\n", k, result.Word[k], result.Word[k]);
    }
  }
  LSCHwDeinit();
  // `session` lives until the return, so its backend is still installed when the causes it noted
  // are printed here.
  ReportEnd("calibrate", status,
            "no calibration result after " + std::to_string(calls) + " call" +
                (calls == 1 ? "" : "s") + " (the last returned " + std::to_string(result_code) +
                ")");
  return status;
}

}  // namespace vyn::cli
