// vynhw doctor: what can be checked about the line to the engine without
// knowing the engine, each check with ok, warn or fail and what would mend
// it: the settings, the device (there, its kind, who may open it, who else
// holds it, ModemManager), the folders the library uses, and a bring-up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "failure_report.h"
#include "json.h"
#include "platform/diagnostics.h"
#include "platform/host/host_settings.h"
#include "platform/native.h"
#include "platform/settings.h"
#include "serial/serial_port.h"
#include "session.h"

namespace vyn::cli {
namespace {

namespace fs = std::filesystem;

enum class Status { kOk, kWarn, kFail };

// A check starts as ok with nothing to mend, and the functions below turn it into a warning or a
// failure as they find something. `name` is kept as a pointer, so it must outlive the check; the
// callers pass string literals.
struct Check {
  explicit Check(const char* check_name, Status check_status = Status::kOk,
                 std::string check_detail = "", std::string check_fix = "")
      : name(check_name),
        status(check_status),
        detail(std::move(check_detail)),
        fix(std::move(check_fix)) {}

  const char* name;
  Status status;
  std::string detail;
  std::string fix;  // empty when there is nothing to mend
};

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kWarn:
      return "warn";
    case Status::kFail:
      return "fail";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new status is not handled above.
  return "";
}

std::vector<OptionSpec> DoctorOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string DoctorUsage() {
  return "usage: vynhw doctor [--port PATH] [options]\n\n"
         "Checks what can be checked about the line to the engine and prints each check\n"
         "with ok, warn or fail and what would mend it: the settings file and its keys;\n"
         "on the host the device (there, its stable name in /dev/serial/by-id, its kind,\n"
         "access for this user, other processes that hold it open, ModemManager), the\n"
         "memory and files folders; then a bring-up, with the engine's revision and\n"
         "speed or the step that failed. Exit status 0 when no check failed, 1 when one\n"
         "did (warnings do not fail).\n\n" +
         HelpFooter(DoctorOptions());
}

std::string Joined(const std::vector<std::string>& items, const char* between) {
  std::string text;
  // The separator goes in front of an item once there is text before it: "a" and "b" with ", "
  // give "a, b", and an empty list gives an empty text.
  for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
  return text;
}

Check SettingsCheck(const platform::Settings& settings) {
  Check check{"settings"};
  const std::vector<std::string>& errors = platform::ProcessSettingsErrors();
  if (settings.source().empty()) {
    check.detail = "none (VYNHW_SETTINGS names no file): every default holds";
    return check;
  }
  if (!errors.empty()) {
    check.status = Status::kFail;
    check.detail = Joined(errors, "; ");
    check.fix = "mend those lines (docs/host-backend.md lists every key)";
    return check;
  }
  std::vector<std::string> keys;
  // Names the keys of [host] without their values, enough to show which defaults are overridden.
  for (const auto& [key, value] : settings.Section("host")) keys.push_back(key);
  check.detail = settings.source() + ": backend = " + settings.GetOr("backend", "sim") +
                 (keys.empty() ? "" : "; [host] " + Joined(keys, ", "));
  return check;
}

// A folder the library makes files in: there and writable, or makeable in
// the nearest folder that is there.
Check FolderCheck(const char* name, const std::string& folder) {
  Check check{name};
  std::error_code ignored;
  fs::path there = folder;
  // Climbs to the nearest folder that exists: for /a/b/c with only /a there, it stops at /a. The
  // test against the root is needed because the root is its own parent, and the loop would not end
  // there.
  while (!there.empty() && !fs::exists(there, ignored) && there != there.root_path()) {
    there = there.parent_path();
  }
  const fs::path probe = there / ".vynhw-doctor-probe";
  // Writing is tried by creating a file, which also finds a read-only file system that permission
  // bits would not show. The temporary stream is closed at the end of this statement, before the
  // probe is removed.
  const bool writable = fs::is_directory(there, ignored) && std::ofstream(probe).good();
  fs::remove(probe, ignored);
  // The climb did not move, so the folder itself is there; otherwise the detail says that it is
  // still to be made.
  const bool exists = there == fs::path(folder);
  check.detail = folder + (exists ? "" : " (made when first used)");
  if (!writable) {
    check.status = Status::kFail;
    check.detail += ": " + there.string() + " is not a folder this user may write";
    check.fix = std::string(name) + " in [host] must name a folder you may write";
  }
  return check;
}

// Looks at the device once and turns the facts into checks, from the most basic to the least. It
// stops early when the later checks would mean nothing: after "device" when nothing is there, and
// after "type" when the path is no serial line. Otherwise all five checks are added.
void DeviceChecks(const std::string& port, bool assume_cts, platform::Diagnostics& diagnostics,
                  std::vector<Check>* checks) {
  const platform::DeviceFacts device = diagnostics.LookAtDevice(port);
  Check there{"device", Status::kOk, port};
  if (device.kind == platform::DeviceKind::kMissing) {
    there.status = Status::kFail;
    there.detail += ": no such device";
    there.fix =
        "plug the adapter in, or name the device that is there; a USB adapter's stable name is "
        "in /dev/serial/by-id/";
    checks->push_back(there);
    return;
  }
  // They differ when the path is a link, such as one in /dev/serial/by-id; the detail then shows
  // where it leads.
  if (device.real_path != port && !device.real_path.empty())
    there.detail += " -> " + device.real_path;
  if (!device.stable_name.empty()) there.detail += " (stable name " + device.stable_name + ")";
  checks->push_back(there);

  Check kind{"type", Status::kOk, platform::DeviceKindText(device.kind)};
  if (device.kind == platform::DeviceKind::kNotADevice ||
      device.kind == platform::DeviceKind::kOtherDevice) {
    kind.status = Status::kFail;
    kind.fix = "give the serial device the engine hangs on";
  } else if (device.kind == platform::DeviceKind::kPseudoTerminal) {
    kind.detail += assume_cts ? ", CTS counted as on" : ", which has no modem lines";
    // Without modem lines there is no CTS to read, so a pseudo-terminal passes only when CTS is
    // counted as on.
    if (!assume_cts) {
      kind.status = Status::kFail;
      kind.fix = "add --assume-cts (serial.assume_cts = yes in [host])";
    }
  }
  checks->push_back(kind);
  // A pseudo-terminal that failed only lacks an option and is still a terminal, so its access and
  // holders are worth checking.
  if (kind.status == Status::kFail && device.kind != platform::DeviceKind::kPseudoTerminal) return;

  Check access{"access", Status::kOk, device.access};
  if (!device.accessible) {
    access.status = Status::kFail;
    access.fix = device.access_fix;
  }
  checks->push_back(access);

  Check holders{"other holders", Status::kOk, "none"};
  if (!device.holders.empty()) {
    // A warning and not a failure, so other holders alone leave the exit status at 0; the bring-up
    // shows whether the line works in spite of them.
    holders.status = Status::kWarn;
    holders.detail = Joined(device.holders, ", ");
    holders.fix = "end them: a program that reads the port takes the engine's replies";
  }
  checks->push_back(holders);

  Check modem_manager{"ModemManager", Status::kOk, "not in the way"};
  if (device.modem_manager) {
    modem_manager.status = Status::kWarn;
    modem_manager.detail = "runs, and may probe this USB port with AT commands";
    modem_manager.fix = device.modem_manager_fix;
  }
  checks->push_back(modem_manager);
}

Check MemoryFolderCheck(const std::string& folder, platform::Diagnostics& diagnostics) {
  Check check = FolderCheck("memory.folder", folder);
  const std::string holder = diagnostics.TerminalHolder(folder);
  // A folder that already failed keeps its own detail and fix, which a holder found here would
  // otherwise replace.
  if (check.status == Status::kOk && !holder.empty()) {
    check.status = Status::kFail;
    check.detail += ": driven by " + holder;
    check.fix = "one program drives the engine at a time: end " + holder + " first";
  }
  return check;
}

// The bring-up, on a session that stays open (its backend installed) for
// as long as `session` holds it: its failure notes are the command's causes.
Check BringUpCheck(const Arguments& arguments, std::unique_ptr<Session>* kept) {
  Check check{"bring-up"};
  // The library would not start on them: a bring-up of the tool's own would
  // show what no caller gets.
  if (const std::string& refusal = platform::ProcessSettingsRefusal(); !refusal.empty()) {
    check.status = Status::kFail;
    check.detail =
        "not tried: the library refuses these settings (LSCHwInit returns 1): " + refusal;
    check.fix = "mend the settings first";
    return check;
  }
  std::string error;
  std::unique_ptr<Session>& session = *kept;
  session = Session::Open(arguments, "", &error);
  if (!session) {
    check.status = Status::kFail;
    check.detail = "not tried: " + error;
    // The message from Session::Open may end with a line break, which would split the line printed
    // for this check.
    if (!check.detail.empty() && check.detail.back() == '\n') check.detail.pop_back();
    return check;
  }
  // Drops the notes made before this point, so the causes listed below come from this bring-up.
  platform::ClearFailureNotes();
  const int32_t init_result = session->Init();
  char revision[LscFirmwareVersionBufferSize] = {};
  // The revision is asked for only after a successful LSCHwInit, and both must succeed for the
  // engine to count as working.
  const bool works =
      init_result == LscResultSuccess && LSCHwFWGetFirmwareVersion(revision) == LscResultSuccess;
  // Speed and time are taken before LSCHwDeinit, so shutting down is not counted in the time
  // shown.
  const uint32_t baud = SerGetBaudrate();
  const uint64_t took_ns = session->elapsed_ns();
  LSCHwDeinit();
  if (works) {
    check.detail = std::string(session->backend_name()) + ": engine works, revision " + revision +
                   " at " + std::to_string(baud) + " bit/s, in " + FormatDuration(took_ns);
    return check;
  }
  check.status = Status::kFail;
  check.detail = init_result != LscResultSuccess
                     ? "LSCHwInit failed with " + std::to_string(init_result)
                     : "the engine does not work";
  // Each note adds its message to the detail, while the hints of all notes are gathered into one
  // fix. When no note brings a hint, the fix names the commands that show more.
  std::vector<std::string> hints;
  for (const platform::FailureNote& note : platform::FailureNotes()) {
    const FailureText text = DescribeFailure(note);
    check.detail += "; " + text.message;
    hints.insert(hints.end(), text.hints.begin(), text.hints.end());
  }
  check.fix = hints.empty() ? "'vynhw info --verbose' shows the exchanges; 'vynhw log' the "
                              "event ring the bring-up left"
                            : Joined(hints, "; ");
  return check;
}

void PrintChecks(const std::vector<Check>& checks) {
  for (const Check& check : checks) {
    std::printf("%-4s  %-14s %s\n", StatusName(check.status), check.name, check.detail.c_str());
    // Six blanks match the width of the status column and the two blanks after it, and the empty
    // name fills 14 columns, so the fix stands under the detail.
    if (!check.fix.empty()) std::printf("      %-14s fix: %s\n", "", check.fix.c_str());
  }
}

std::string ChecksJson(const std::vector<Check>& checks) {
  std::vector<std::string> items;
  for (const Check& check : checks) {
    items.push_back(JsonObject()
                        .Add("name", check.name)
                        .Add("status", StatusName(check.status))
                        .Add("detail", check.detail)
                        .Add("fix", check.fix)
                        .str());
  }
  return JsonArray(items);
}

}  // namespace

int DoctorCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, DoctorOptions());
  if (!arguments.ok()) return UsageError("doctor", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(DoctorUsage().c_str(), stdout);
    return kExitOk;
  }
  if (!arguments.positional().empty()) {
    return UsageError("doctor", "unexpected argument '" + arguments.positional()[0] + "'");
  }
  // A copy: the --port set into it below changes what this command looks at, not the settings of
  // the process. The bring-up gets the port through `arguments` instead.
  platform::Settings settings = platform::ProcessSettings();
  // Runs before --port is set into the copy, so that it reports only the keys the settings
  // themselves hold.
  std::vector<Check> checks = {SettingsCheck(settings)};
  const std::optional<std::string> port = arguments.Value("port");
  if (port) settings.Set("host.serial.COM3", *port);
  // Naming a port is enough to choose the host checks, even where the settings say backend = sim
  // or nothing.
  const bool host = port.has_value() || settings.GetOr("backend", "sim") == "host";
  if (host) {
    platform::Diagnostics& diagnostics = *platform::native::ProcessBackend().diagnostics;
    const std::optional<std::string> device = settings.Get("host.serial.COM3");
    checks.push_back(Check("backend", Status::kOk, "host"));
    // An empty value counts as no device named. The folder checks and the bring-up still follow,
    // so one run shows everything there is to mend.
    if (!device || device->empty()) {
      checks.push_back(Check("device", Status::kFail, "no device named",
                             "give --port PATH, or set serial.COM3 in [host] of the settings"));
    } else {
      const bool assume_cts =
          arguments.Flag("assume-cts") || platform::host::HostFlag(settings, "serial.assume_cts");
      DeviceChecks(*device, assume_cts, diagnostics, &checks);
    }
    checks.push_back(MemoryFolderCheck(platform::native::MemoryFolder(settings), diagnostics));
    checks.push_back(FolderCheck(
        "files.folder",
        platform::host::HostPath(settings, "files.folder", fs::current_path().string())));
  } else {
    checks.push_back(Check("backend", Status::kOk,
                           "the simulated terminal (--port PATH, or backend = host in the "
                           "settings, checks a real device)"));
  }
  // Declared out here so that the session outlives BringUpCheck and is still open when AddEnd and
  // ReportEnd read the failure notes.
  std::unique_ptr<Session> bring_up;
  // Comes last, so that other holders of the port are looked for before this command opens it
  // itself.
  checks.push_back(BringUpCheck(arguments, &bring_up));

  int failed = 0;
  int warned = 0;
  for (const Check& check : checks) {
    // Each comparison adds 0 or 1.
    failed += check.status == Status::kFail;
    warned += check.status == Status::kWarn;
  }
  // Warnings do not count: two warnings and no failure give 0, one failure gives 1, and a stop
  // signal overrides both.
  const int status = EndStatus(failed > 0 ? kExitFailed : kExitOk);
  if (arguments.Flag("json")) {
    JsonObject object;
    object.AddRaw("checks", ChecksJson(checks))
        .Add("failed", int64_t{failed})
        .Add("warned", int64_t{warned});
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    PrintChecks(checks);
    std::printf("\n%d check%s failed, %d warned\n", failed, failed == 1 ? "" : "s", warned);
  }
  // With no failure the status is 0 and ReportEnd prints nothing, so "0 checks failed" does not
  // appear.
  ReportEnd("doctor", status,
            failed == 1 ? "1 check failed" : std::to_string(failed) + " checks failed");
  return status;
}

}  // namespace vyn::cli
