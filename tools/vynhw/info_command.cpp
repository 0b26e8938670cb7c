// vynhw info: start the library as a caller does and report what it finds.
#include <cstdio>
#include <string>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "json.h"
#include "serial/serial_port.h"
#include "session.h"

namespace vyn::cli {
namespace {

// Units below 0x80 are copied and any other unit becomes one '?', so the units 'C', 0x00E9 give
// "C?". The text has to end in a zero unit, because nothing else stops the loop.
std::string Narrow(const VynWideChar* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// The same list feeds the parser in InfoCommand and the help text in InfoUsage, so an option added
// here is both accepted and described.
std::vector<OptionSpec> InfoOptions() {
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string InfoUsage() {
  return "usage: vynhw info [options]\n\nStarts the library (LSCHwInit) and reports the terminal, "
         "the engine's\n"
         "revision, the port speed and how long the bring-up took on the wire (both\n"
         "left out when the port did not open); exit status 1 when the engine does not\n"
         "work.\n\n" +
         HelpFooter(InfoOptions());
}

}  // namespace

int InfoCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, InfoOptions());
  if (!arguments.ok()) return UsageError("info", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(InfoUsage().c_str(), stdout);
    return 0;
  }
  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, "", &error);
  if (!session) {
    std::fprintf(stderr, "vynhw info: %s", error.c_str());
    return kExitUsage;
  }

  const int32_t init_result = session->Init();
  const uint64_t bring_up_ns = session->elapsed_ns();
  LscModuleInfo module_info = {};
  LSCHwGetModuleInfo(&module_info);
  char firmware[LscFirmwareVersionBufferSize] = {};
  const int32_t version_result = LSCHwFWGetFirmwareVersion(firmware);
  char product[LscProductNameSize] = {};
  LSCHwGetProductName(product);
  int32_t platform = 0;
  LSCHwGetPlatform(&platform);
  VynWideChar settings_path[16] = {};
  LSCHwGetSystemSettingsPath(settings_path);
  VynWideChar event_name[32] = {};
  LSCHwGetKeyQuickEventName(0x103, event_name);
  const uint32_t baud = SerGetBaudrate();
  const bool works = version_result == LscResultSuccess;
  // A port that never opened has no speed, and nothing went over its wire.
  const bool opened = session->port_opened();
  const int status = EndStatus(init_result == LscResultSuccess && works ? kExitOk : kExitFailed);

  std::vector<std::string> keys_json;
  std::string keys_text;
  for (uint32_t bit = 1; bit <= 0x100; bit <<= 1) {
    int32_t key = 0;
    if (LSCHwGetVirtualKey(bit, &key) != LscResultSuccess) continue;
    keys_json.push_back(
        JsonObject().Add("key_bit", int64_t{bit}).Add("virtual_key", int64_t{key}).str());
    char line[64];
    std::snprintf(line, sizeof line, "  key bit 0x%03X -> virtual key 0x%02X\n", bit, key);
    keys_text += line;
  }

  if (arguments.Flag("json")) {
    JsonObject object;
    object.Add("init_result", int64_t{init_result})
        .Add("backend", session->backend_name())
        .Add("engine", session->description())
        .Add("port_opened", opened)
        .Add("engine_works", works)
        .Add("revision", std::string(module_info.Revision))
        .Add("firmware_version", std::string(firmware));
    if (opened) {
      object.Add("baud_rate", int64_t{baud})
          .Add("bring_up_ms", static_cast<double>(bring_up_ns) / 1e6);
    } else {
      object.AddRaw("baud_rate", "null").AddRaw("bring_up_ms", "null");
    }
    object.Add("product_name", std::string(product))
        .Add("platform", int64_t{platform})
        .Add("settings_path", Narrow(settings_path))
        .Add("trigger_key_event", Narrow(event_name))
        .AddRaw("virtual_keys", JsonArray(keys_json));
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    std::printf("backend:           %s\n", session->backend_name());
    std::printf("engine:            %s\n", session->description().c_str());
    std::printf("LSCHwInit:         %d\n", init_result);
    std::printf("engine works:      %s\n", works ? "yes" : "no");
    std::printf("revision:          %s\n",
                module_info.Revision[0] ? module_info.Revision : "(none)");
    if (opened) {
      std::printf("port speed:        %u bit/s\n", baud);
      std::printf("bring-up took:     %s on the wire\n", FormatDuration(bring_up_ns).c_str());
    } else {
      std::printf("port:              not opened\n");
    }
    std::printf("product name:      %s\n", product);
    std::printf("platform:          %d\n", platform);
    std::printf("settings path:     %s\n", Narrow(settings_path).c_str());
    std::printf("trigger key event: %s\n", Narrow(event_name).c_str());
    std::printf("virtual keys:\n%s", keys_text.c_str());
  }
  LSCHwDeinit();
  ReportEnd("info", status,
            init_result != LscResultSuccess
                ? "LSCHwInit failed with " + std::to_string(init_result) +
                      ": the library could not map its windows"
                : "the engine does not work");
  return status;
}

}  // namespace vyn::cli
