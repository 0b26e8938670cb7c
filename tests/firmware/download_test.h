// The fixture of firmware download tests: the library started as a caller
// starts it, against the engine model, with helpers that read what the
// download left behind: the blocks the engine received, the progress
// messages posted and the download's own event records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VynHw.h"
#include "board/event_codes.h"
#include "sim/engine/download_mode.h"
#include "support/bytes.h"
#include "support/event_records.h"
#include "support/lifecycle_test.h"

namespace vyn::test {

inline constexpr size_t kBlockData = 128;

// An image of `size` bytes that no two blocks share: byte i is i * 7 + i / 128.
inline Bytes PatternImage(size_t size) {
  Bytes image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + i / kBlockData);
  return image;
}

// The image as the engine keeps it: filled up to whole blocks with 0x1A.
inline Bytes Filled(Bytes image) {
  image.resize((image.size() + kBlockData - 1) / kBlockData * kBlockData, 0x1A);
  return image;
}

class DownloadTest : public LifecycleTest {
 protected:
  // Starts the library against an engine that follows `engine_scenario`.
  void Init(const engine::EngineScenario& engine_scenario = {}) {
    StartEngine(engine_scenario);
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    ASSERT_EQ(g_state.ModuleWorks, 1);
  }

  static int32_t Download(const Bytes& image) {
    return LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size()));
  }

  const engine::DownloadMode& download() { return engine().download(); }

  // wParam of every progress message posted so far, in order.
  std::vector<uintptr_t> Progress() {
    std::vector<uintptr_t> bytes;
    const uint32_t id = terminal().windows().MessageId("WM_VYN_DOWNLOADFIRMWARE");
    for (const sim::PostedMessage& m : terminal().windows().posted()) {
      if (m.message == id) bytes.push_back(m.wparam);
    }
    return bytes;
  }

  // The sub-codes of the download step records (4156) among `records`.
  static std::vector<uint32_t> StepSubs(const std::vector<EventRecord>& records) {
    std::vector<uint32_t> subs;
    for (const EventRecord& r : records) {
      if (r.code() == kEventDownloadStep) subs.push_back(r.sub());
    }
    return subs;
  }

  static std::string ModuleInfoRevision() {
    LscModuleInfo info = {};
    LSCHwGetModuleInfo(&info);
    return info.Revision;
  }
};

}  // namespace vyn::test
