// Reading the event log the way its readers on the terminal do: through
// LSCHwReadLog, from the header's newest slot backwards.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn::test {

struct EventRecord {
  std::array<uint32_t, 8> words{};

  uint32_t code() const { return words[0]; }
  uint32_t sub() const { return words[2]; }
  bool operator==(const EventRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const EventRecord& record) {
  out << "{";
  for (size_t i = 0; i < record.words.size(); ++i) out << (i ? ", " : "") << record.words[i];
  return out << "}";
}

// A record as the tests write it: the code and the arguments that matter.
inline EventRecord Event(uint32_t code, uint32_t arg1 = 0, uint32_t arg2 = 0, uint32_t arg3 = 0,
                         uint32_t arg4 = 0, uint32_t arg5 = 0, uint32_t arg6 = 0,
                         uint32_t arg7 = 0) {
  return EventRecord{{code, arg1, arg2, arg3, arg4, arg5, arg6, arg7}};
}

inline EventRecord ReadSlot(int32_t slot) {
  EventRecord r;
  auto& w = r.words;
  LSCHwReadLog(slot, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
  return r;
}

inline uint32_t NewestSlot() { return ReadSlot(0).words[0]; }

// Maps the event log window directly, for tests that run without LSCHwInit.
inline void MapEventLogWindow() {
  if (g_state.EventLogWindow == nullptr) {
    g_state.EventLogWindow = static_cast<uint8_t*>(os::MapIoSpace(0x8009B000, 0x8000));
  }
}

// Collects the records written after it was made, oldest first.
class EventWatch {
 public:
  EventWatch() : start_(NewestSlot()) {}

  std::vector<EventRecord> Records() const {
    std::vector<EventRecord> records;
    uint32_t slot = start_;
    const uint32_t newest = NewestSlot();
    while (slot != newest && records.size() < 255) {
      slot = slot >= 255 ? 1 : slot + 1;
      records.push_back(ReadSlot(static_cast<int32_t>(slot)));
    }
    return records;
  }

  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const EventRecord& record : Records()) codes.push_back(record.code());
    return codes;
  }

 private:
  uint32_t start_;
};

}  // namespace vyn::test
