// vynhw flash IMAGE: start the library, replace the engine's firmware with
// the image, and report the result and the revision the engine comes up
// with. Progress comes from the messages the download posts, which the tool
// hears like any window would.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "interruption.h"
#include "json.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "refused_blocks.h"
#include "session.h"

namespace vyn::cli {
namespace {

// Has to match the name the download registers, because a registered message gets its number from
// its name.
constexpr const char* kDownloadMessageName = "WM_VYN_DOWNLOADFIRMWARE";
constexpr int kBarWidth = 40;
constexpr int kPercent = 100;

std::vector<OptionSpec> FlashOptions() {
  // The session's options are part of this table because Session::Open is given the arguments
  // parsed with it.
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string FlashUsage() {
  return "usage: vynhw flash [options] IMAGE\n\n"
         "Starts the library (LSCHwInit), downloads IMAGE into the engine\n"
         "(LSCHwFWDownloadFirmware) and reports the result and the revision the\n"
         "engine comes up with. Progress is a bar on a terminal, 'progress N/M bytes'\n"
         "lines otherwise. IMAGE is a regular file of 1 byte to 16 MiB. A stop signal\n"
         "lets the download run to its end first (an engine left half-flashed has no\n"
         "working firmware), then the command stops with 128 + the signal.\n\n" +
         HelpFooter(FlashOptions());
}

// Far more than any engine's firmware; the download counts in 32 bits.
constexpr size_t kImageLimit = size_t{16} << 20;

// A regular file of 1 byte to 16 MiB: an empty image would "complete" with
// nothing written. The download reads the bytes where they were read to: an
// image is held once.
std::optional<std::string> ReadImage(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = platform::ReadLimitedFile(path, kImageLimit, error);
  if (bytes && bytes->empty()) {
    *error = path + ": an empty image";
    return std::nullopt;
  }
  return bytes;
}

// Shows each progress message as it comes: a bar redrawn in place on a
// terminal, one line each otherwise, nothing (but the record) for JSON.
class ProgressDisplay {
 public:
  enum class Style : uint8_t { kBar, kLines, kQuiet };

  ProgressDisplay(Style style, uint32_t size) : style_(style), size_(size) {}

  void Show(uintptr_t bytes) {
    // Recorded in every style: the JSON object lists these numbers, and Finish uses them to tell
    // whether a bar was drawn.
    reported_.push_back(static_cast<int64_t>(bytes));
    switch (style_) {
      case Style::kBar:
        DrawBar(bytes);
        break;
      case Style::kLines:
        std::printf("progress %ju/%u bytes\n", static_cast<uintmax_t>(bytes), size_);
        // Standard output is usually buffered in blocks when it is not a terminal, so without the
        // flush the lines would pile up instead of following the download.
        std::fflush(stdout);
        break;
      case Style::kQuiet:
        break;
    }
  }

  // Ends the bar's line.
  void Finish() {
    if (style_ == Style::kBar && !reported_.empty()) std::putchar('\n');
  }

  const std::vector<int64_t>& reported() const { return reported_; }

 private:
  void DrawBar(uintptr_t bytes) {
    // Clamping to the size keeps filled within 0..40; otherwise kBarWidth - filled could go
    // negative and turn into a huge string length. A size of 0 counts as complete and avoids a
    // division by zero. At 300 of 1200 bytes, 10 characters are filled and the percentage is 25.
    // The products are in 64 bits, which is enough for any 32-bit size.
    const uint64_t done = size_ == 0 ? 1 : std::min<uint64_t>(bytes, size_);
    const uint64_t whole = size_ == 0 ? 1 : size_;
    const int filled = static_cast<int>(done * kBarWidth / whole);
    const int percent = static_cast<int>(done * kPercent / whole);
    // The carriage return goes back to the start of the line, so each bar overwrites the last. No
    // newline follows, hence the flush. The byte count is printed as reported, without the clamp.
    std::printf("\r[%s%s] %ju/%u bytes %3d%%", std::string(filled, '#').c_str(),
                std::string(kBarWidth - filled, '.').c_str(), static_cast<uintmax_t>(bytes), size_,
                percent);
    std::fflush(stdout);
  }

  Style style_;
  uint32_t size_;
  std::vector<int64_t> reported_;
};

// Listens to the download's progress messages for as long as it lives.
class ProgressListener {
 public:
  explicit ProgressListener(ProgressDisplay& display) : system_(*platform::Current().system) {
    const uint32_t message = system_.RegisterWindowMessage(kDownloadMessageName);
    // The callback holds the display by reference, so the display has to outlive this listener. A
    // message counts when both its number and the broadcast window match, and its wparam is then
    // taken as the byte count.
    id_ = system_.AddMessageListener([&display, message](const platform::WindowMessage& m) {
      if (m.message == message && m.window == platform::kBroadcastWindow) display.Show(m.wparam);
    });
  }
  ~ProgressListener() {
    // An id of 0 means that no listener was added, so there is nothing to remove.
    if (id_ != 0) system_.RemoveMessageListener(id_);
  }
  // A copy would hold the same id, and both destructors would remove it.
  ProgressListener(const ProgressListener&) = delete;
  ProgressListener& operator=(const ProgressListener&) = delete;

  bool listening() const { return id_ != 0; }

 private:
  platform::System& system_;
  int id_ = 0;
};

std::string JsonNumbers(const std::vector<int64_t>& numbers) {
  std::vector<std::string> items;
  for (int64_t number : numbers) items.push_back(std::to_string(number));
  return JsonArray(items);
}

// Block numbers from 1, in image order.
std::string RefusedText(const std::optional<std::vector<uint32_t>>& refused) {
  // No value and an empty list are different answers: "unknown" against "none". The JSON output
  // keeps them apart as null and an empty array.
  if (!refused) return "unknown";
  if (refused->empty()) return "none";
  std::string text;
  for (uint32_t block : *refused) text += (text.empty() ? "" : ", ") + std::to_string(block);
  return text;
}

const char* ResultText(int32_t result) {
  return result == LscResultSuccess ? "completed" : "failed";
}

}  // namespace

int FlashCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, FlashOptions());
  if (!arguments.ok()) return UsageError("flash", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(FlashUsage().c_str(), stdout);
    return 0;
  }
  if (arguments.positional().size() != 1) {
    return UsageError("flash", "expected one IMAGE file");
  }
  const std::string& path = arguments.positional()[0];
  std::string error;
  const std::optional<std::string> image = ReadImage(path, &error);
  if (!image) {
    std::fprintf(stderr, "vynhw flash: %s\n", error.c_str());
    return kExitUsage;
  }
  std::unique_ptr<Session> session = Session::Open(arguments, "", &error);
  if (!session) {
    std::fprintf(stderr, "vynhw flash: %s", error.c_str());
    return kExitUsage;
  }

  const bool json = arguments.Flag("json");
  const int32_t init_result = session->Init();
  if (init_result != LscResultSuccess) {
    const int status = EndStatus(kExitFailed);
    if (json) {
      JsonObject object;
      object.Add("engine", session->description()).Add("init_result", int64_t{init_result});
      std::puts(AddEnd(object, status).str().c_str());
    }
    ReportEnd("flash", status,
              "LSCHwInit returned " + std::to_string(init_result) + "; nothing downloaded");
    return status;
  }

  const auto size = static_cast<uint32_t>(image->size());
  const ProgressDisplay::Style style = json                    ? ProgressDisplay::Style::kQuiet
                                       : isatty(STDOUT_FILENO) ? ProgressDisplay::Style::kBar
                                                               : ProgressDisplay::Style::kLines;
  ProgressDisplay display(style, size);
  if (!json) {
    std::printf("engine:          %s\n", session->description().c_str());
    std::printf("image:           %s (%u bytes)\n", path.c_str(), size);
    std::fflush(stdout);
  }
  const uint64_t start_ns = session->elapsed_ns();
  int32_t result = LscResultNoServiceResult;
  bool started = false;
  std::optional<std::vector<uint32_t>> refused;
  {
    const ProgressListener listener(display);
    if (!listener.listening()) std::fputs("vynhw flash: no progress on this backend\n", stderr);
    RefusedBlocks refused_blocks;
    // The revision the engine comes up with is part of the download's
    // result: asked for under the same shield.
    session->ShieldFromStop(true);
    SetStopNotice("flash", "finishing the download before stopping");
    // A stop that came before the download began keeps it from beginning.
    started = !Interrupted();
    if (started) {
      result = LSCHwFWDownloadFirmware(reinterpret_cast<const uint8_t*>(image->data()), size);
    }
    refused = refused_blocks.Blocks();
  }
  display.Finish();
  const uint64_t download_ns = session->elapsed_ns() - start_ns;

  char version[LscFirmwareVersionBufferSize] = {};
  const int32_t version_result = LSCHwFWGetFirmwareVersion(version);
  SetStopNotice(nullptr, nullptr);
  session->ShieldFromStop(false);
  LscModuleInfo module_info = {};
  LSCHwGetModuleInfo(&module_info);
  const bool works = version_result == LscResultSuccess;
  const int status = EndStatus(result == LscResultSuccess ? kExitOk : kExitFailed);

  if (json) {
    JsonObject object;
    object.Add("engine", session->description())
        .Add("init_result", int64_t{init_result})
        .Add("image", path)
        .Add("image_bytes", int64_t{size})
        .Add("started", started)
        .Add("result", int64_t{result})
        .Add("completed", result == LscResultSuccess)
        .AddRaw("progress", JsonNumbers(display.reported()))
        .AddRaw("refused_blocks",
                refused ? JsonNumbers({refused->begin(), refused->end()}) : std::string("null"))
        .Add("engine_works", works)
        .Add("firmware_version", std::string(version))
        .Add("revision", std::string(module_info.Revision))
        .Add("download_ms", static_cast<double>(download_ns) / 1e6);
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    if (started) {
      std::printf("download result: %d (%s)\n", result, ResultText(result));
    } else {
      std::printf("download result: not started\n");
    }
    std::printf("refused blocks:  %s\n", RefusedText(refused).c_str());
    std::printf("engine works:    %s\n", works ? "yes" : "no");
    std::printf("revision:        %s\n", works && version[0] ? version : "(none)");
    std::printf("download took:   %s on the wire\n", FormatDuration(download_ns).c_str());
  }
  LSCHwDeinit();
  ReportEnd("flash", status, "the download failed with " + std::to_string(result));
  return status;
}

}  // namespace vyn::cli
