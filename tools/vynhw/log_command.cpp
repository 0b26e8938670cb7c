// vynhw log: the event ring in shared RAM, newest record first. It maps the
// ring's window alone and reads the slots with LSCHwReadLog, as the ring's
// readers on the terminal do: nothing is powered or started, so it may run
// beside a library process that is writing the ring.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VynHw.h"
#include "arguments.h"
#include "board/event_log.h"
#include "board/event_names.h"
#include "board/map_io.h"
#include "command_end.h"
#include "commands.h"
#include "failure_report.h"
#include "interface/driver_state.h"
#include "json.h"
#include "platform/host/host_settings.h"
#include "platform/native.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "platform/window_registers.h"
#include "sim/terminal.h"

namespace vyn::cli {
namespace {

constexpr long kMostRecords = kLastEventSlot;

struct Slot {
  uint32_t number = 0;
  uint32_t words[kEventRecordWords] = {};
  // Arguments 2 to 7 are reply bytes of the upload record before it.
  bool reply_bytes = false;

  uint32_t code() const { return words[0]; }
  uint32_t sub() const { return words[2]; }
  bool empty() const {
    for (const uint32_t word : words) {
      if (word != 0) return false;
    }
    return true;
  }
};

std::vector<OptionSpec> LogOptions() {
  return {
      {"windows", true, "FOLDER  the host backend's window folder (host.memory.folder)"},
      {"count", true, "N         at most N records (1 to 255; default: every record written)"},
      {"json", false,
       "           JSON Lines instead of text: one object per record, then one\n"
       "for the whole run"},
      {"help", false, "           this text"},
  };
}

std::string LogUsage() {
  return "usage: vynhw log [options]\n\n"
         "Prints the event ring the library keeps in shared RAM, newest record first:\n"
         "slot, event code and name, the sub-code and its meaning, the arguments. It\n"
         "only reads the ring; nothing is started or powered.\n\n"
         "The ring outlives the process that wrote it on the host backend, where it is\n"
         "the file window-8009B000 in the window folder: --windows FOLDER names that\n"
         "folder; without it, settings (VYNHW_SETTINGS) with backend = host or with\n"
         "host.memory.folder name it (default /dev/shm/vynhw). On the simulated\n"
         "terminal the ring lives only inside the process that runs the library, so\n"
         "there this command always finds it empty.\n\n" +
         HelpFooter(LogOptions());
}

// The window folder of the host backend to read, or nothing for the
// simulated terminal.
std::optional<std::string> HostWindowFolder(const Arguments& arguments) {
  // Relative to where the command runs, not to the settings file.
  if (std::optional<std::string> folder = arguments.Value("windows")) {
    std::string path = std::filesystem::absolute(*folder).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  const platform::Settings& settings = platform::ProcessSettings();
  if (settings.GetOr("backend", "") == "host" ||
      platform::host::HostSetting(settings, "memory.folder")) {
    return platform::native::MemoryFolder(settings);
  }
  return std::nullopt;
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// The platform the ring is read through, installed for as long as it lives,
// with the ring's window mapped into the driver state.
class RingPlatform {
 public:
  ~RingPlatform() {
    if (g_state.EventLogWindow != nullptr) {
      os::UnmapIoSpace(g_state.EventLogWindow, kEventLogWindowBytes);
    }
    g_state.EventLogWindow = nullptr;
    platform::Install(nullptr);
  }

  bool OpenHost(const std::string& folder, std::string* error) {
    const std::string ring_file = folder + "/" + platform::WindowFileName(kEventLogBase);
    // Mapping would make an empty ring; a folder without one is more likely a typo.
    if (!FileExists(ring_file)) {
      NoteCommandFailure("no event ring in " + folder + ": " + ring_file + " is missing", ring_file,
                         ENOENT,
                         "the library makes it when it maps its windows: give --windows the "
                         "memory.folder of the library's settings");
      return false;
    }
    platform::Settings settings = platform::ProcessSettings();
    settings.Set("host.memory.folder", folder);
    host_ = platform::native::MakeBackend(settings);
    platform::Install(&host_->backend());
    return Map(ring_file, error);
  }

  bool OpenSimulated(std::string* error) {
    terminal_ = std::make_unique<sim::Terminal>();
    terminal_->Install();
    return Map("the simulated terminal", error);
  }

 private:
  // The reason comes with the failure notes, which name the file too.
  bool Map(const std::string& where, std::string* error) {
    g_state.EventLogWindow =
        static_cast<uint8_t*>(os::MapIoSpace(kEventLogBase, kEventLogWindowBytes));
    if (g_state.EventLogWindow != nullptr) return true;
    *error = "cannot map the event ring in " + where;
    return false;
  }

  std::unique_ptr<platform::native::NativeBackend> host_;
  std::unique_ptr<sim::Terminal> terminal_;
};

Slot ReadSlot(uint32_t number) {
  Slot slot;
  slot.number = number;
  uint32_t* w = slot.words;
  LSCHwReadLog(static_cast<int32_t>(number), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6],
               &w[7]);
  return slot;
}

uint32_t OlderSlot(uint32_t number) { return number <= 1 ? kLastEventSlot : number - 1; }

bool AnnouncesReplyBytes(const Slot& slot) {
  return !slot.reply_bytes && slot.code() == kReplyBytesFollowCode &&
         slot.sub() == kReplyBytesFollowSub;
}

// Up to `wanted` records from the newest backwards, ending at the first empty
// slot, and one record more when there is one, so that the oldest shown can
// be told apart from reply bytes. Marks the reply-byte records. An empty
// newest slot does not end the walk: a writer that stopped between storing
// the header and its record left it so, and the records before it stand.
std::vector<Slot> ReadNewestFirst(uint32_t newest, size_t wanted) {
  std::vector<Slot> slots;
  uint32_t number = newest;
  for (uint32_t read = 0; read < kLastEventSlot && slots.size() <= wanted; ++read) {
    Slot slot = ReadSlot(number);
    if (slot.empty() && read == 0) {
      number = OlderSlot(number);
      continue;
    }
    if (slot.empty()) break;
    slots.push_back(slot);
    number = OlderSlot(number);
  }
  for (size_t i = slots.size(); i-- > 1;) {
    slots[i - 1].reply_bytes = AnnouncesReplyBytes(slots[i]);
  }
  if (slots.size() > wanted) slots.resize(wanted);
  return slots;
}

std::string ArgumentsText(const Slot& slot) {
  std::string text;
  for (uint32_t i = 1; i < kEventRecordWords; ++i) {
    text += (i > 1 ? " " : "") + std::to_string(slot.words[i]);
  }
  return text;
}

std::string ReplyBytesText(const Slot& slot) {
  std::string text;
  for (uint32_t i = 2; i < 2 + kReplyBytesPerRecord; ++i) {
    char byte[16];
    std::snprintf(byte, sizeof byte, "%s%02X", i > 2 ? " " : "", slot.words[i]);
    text += byte;
  }
  return text;
}

std::string TextLine(const Slot& slot) {
  const EventCodeName* code = FindEventCode(slot.code());
  char head[96];
  std::snprintf(head, sizeof head, "slot %3u  %5u %-20s", slot.number, slot.code(),
                code != nullptr ? code->name : "(caller's code)");
  std::string line = head;
  if (slot.reply_bytes) return line + "  reply bytes " + ReplyBytesText(slot);
  if (code != nullptr && code->subs != nullptr) {
    const char* meaning = EventSubCodeMeaning(slot.code(), slot.sub());
    line += "  sub " + std::to_string(slot.sub()) + " (" +
            (meaning != nullptr ? meaning : "unknown sub-code") + ")";
  }
  return line + "  args " + ArgumentsText(slot);
}

std::string JsonLine(const Slot& slot) {
  const EventCodeName* code = FindEventCode(slot.code());
  JsonObject object;
  object.Add("slot", int64_t{slot.number}).Add("code", int64_t{slot.code()});
  if (code != nullptr) {
    object.Add("name", code->name).Add("meaning", code->meaning);
  } else {
    object.AddRaw("name", "null").AddRaw("meaning", "null");
  }
  if (slot.reply_bytes) {
    std::vector<std::string> bytes;
    for (uint32_t i = 2; i < 2 + kReplyBytesPerRecord; ++i)
      bytes.push_back(std::to_string(slot.words[i]));
    object.AddRaw("reply_bytes", JsonArray(bytes));
  } else if (code != nullptr && code->subs != nullptr) {
    const char* meaning = EventSubCodeMeaning(slot.code(), slot.sub());
    object.Add("sub", int64_t{slot.sub()});
    if (meaning != nullptr) {
      object.Add("sub_meaning", meaning);
    } else {
      object.AddRaw("sub_meaning", "null");
    }
  }
  std::vector<std::string> arguments;
  for (uint32_t i = 1; i < kEventRecordWords; ++i)
    arguments.push_back(std::to_string(slot.words[i]));
  return object.AddRaw("args", JsonArray(arguments)).str();
}

}  // namespace

int LogCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, LogOptions());
  const long count = arguments.Number("count", kMostRecords);
  if (!arguments.ok()) return UsageError("log", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(LogUsage().c_str(), stdout);
    return 0;
  }
  if (count < 1 || count > kMostRecords) {
    return UsageError("log", "--count wants 1 to 255, not " + std::to_string(count));
  }

  RingPlatform ring;
  std::string error;
  const bool json = arguments.Flag("json");
  const std::optional<std::string> folder = HostWindowFolder(arguments);
  if (!(folder ? ring.OpenHost(*folder, &error) : ring.OpenSimulated(&error))) {
    const int status = EndStatus(kExitFailed);
    if (json) {
      JsonObject summary;
      summary.Add("records", int64_t{0});
      std::puts(AddEnd(summary, status).str().c_str());
    }
    ReportEnd("log", status, error);
    return status;
  }
  if (!folder) {
    std::fputs(
        "vynhw log: on the simulated terminal the ring lives only inside the library's\n"
        "process; give --windows FOLDER or backend = host to read one left behind\n",
        stderr);
  }

  const uint32_t newest = ReadSlot(0).words[0];
  if (newest > kLastEventSlot) {
    std::fprintf(stderr, "vynhw log: the header names slot %u, outside the ring: no records\n",
                 newest);
  }
  const std::vector<Slot> slots = newest == 0 || newest > kLastEventSlot
                                      ? std::vector<Slot>()
                                      : ReadNewestFirst(newest, static_cast<size_t>(count));
  if (!json) {
    std::printf("event ring%s%s: newest slot %u, %zu record%s shown\n", folder ? " in " : "",
                folder ? folder->c_str() : "", newest, slots.size(), slots.size() == 1 ? "" : "s");
  }
  for (const Slot& slot : slots) std::puts((json ? JsonLine(slot) : TextLine(slot)).c_str());
  const int status = EndStatus(kExitOk);
  if (json) {
    JsonObject summary;
    summary.Add("records", static_cast<int64_t>(slots.size())).Add("newest_slot", int64_t{newest});
    if (folder) {
      summary.Add("window_folder", *folder);
    } else {
      summary.AddRaw("window_folder", "null");
    }
    std::puts(AddEnd(summary, status).str().c_str());
  }
  ReportEnd("log", status, "");
  return status;
}

}  // namespace vyn::cli
