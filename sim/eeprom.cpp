/*
 * Serves a loadable library with one entry point that reads a 128-byte EEPROM. Load publishes the
 * object in a process-wide pointer, GetProcAddress gives out E2pRead, and E2pRead follows the
 * pointer back to Read, so a load has to come before a lookup. Every successful load returns the
 * same handle value, which counts as loaded while loads_ exceeds frees_. One mutex guards the
 * scenario, the counters and the read log.
 */
#include "sim/eeprom.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "sim/simulator_scope.h"

namespace vyn::sim {

namespace {

constexpr platform::Handle kEepromLibraryHandle = 0x600;
// The reads kept for the control face; later ones are not recorded.
constexpr size_t kReadRecordLimit = 10000;

// The EEPROM whose library was loaded last: the entry point is a plain
// function and has no other way to find it.
std::atomic<SimEeprom*> g_loaded_eeprom{nullptr};

int32_t E2pRead(uint32_t offset, uint32_t reserved, uint8_t* buffer, uint32_t count) {
  SimulatorScope scope;
  SimEeprom* eeprom = g_loaded_eeprom.load();
  return eeprom != nullptr ? eeprom->Read(offset, reserved, buffer, count) : kEepromNotAvailable;
}

// File names on the terminal compare without regard to case.
bool SameFileName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    // tolower is defined only for unsigned char values and EOF, so a char that may be negative is
    // cast first.
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

SimEeprom::SimEeprom(const EepromScenario& scenario) : scenario_(scenario) {}

SimEeprom::~SimEeprom() {
  SimEeprom* self = this;
  // Clears the pointer only if it still names this object, so an EEPROM loaded later stays
  // reachable. On a mismatch the exchange overwrites its first argument, which is why a local copy
  // is passed.
  g_loaded_eeprom.compare_exchange_strong(self, nullptr);
}

platform::Handle SimEeprom::Load(const char* file_name) {
  std::lock_guard lock(mutex_);
  if (!scenario_.present || !SameFileName(file_name, kEepromLibraryFile)) {
    return platform::kNullHandle;
  }
  ++loads_;
  g_loaded_eeprom.store(this);
  return kEepromLibraryHandle;
}

void* SimEeprom::GetProcAddress(platform::Handle library, const char* name) {
  std::lock_guard lock(mutex_);
  if (library != kEepromLibraryHandle || loads_ == frees_ || !scenario_.entry_point ||
      std::strcmp(name, kEepromReadEntry) != 0) {
    return nullptr;
  }
  return reinterpret_cast<void*>(&E2pRead);
}

bool SimEeprom::Free(platform::Handle library) {
  std::lock_guard lock(mutex_);
  if (library != kEepromLibraryHandle || loads_ == frees_) return false;
  ++frees_;
  return true;
}

// The order of the checks decides the code: a bad argument wins over the scenario's error, and
// that over the range. Comparing offset first keeps the subtraction from wrapping: at offset 120,
// 8 bytes are read and 9 refused.
int32_t SimEeprom::Read(uint32_t offset, uint32_t reserved, uint8_t* buffer, uint32_t count) {
  std::lock_guard lock(mutex_);
  int32_t result = 0;
  if (reserved != 0 || buffer == nullptr) {
    result = kEepromBadArgument;
  } else if (scenario_.read_error != 0) {
    result = scenario_.read_error;
  } else if (offset > kEepromBytes || count > kEepromBytes - offset) {
    result = kEepromOutOfRange;
  } else {
    std::memcpy(buffer, scenario_.contents.data() + offset, count);
  }
  if (reads_.size() < kReadRecordLimit) reads_.push_back({offset, reserved, count, result});
  return result;
}

EepromContents SimEeprom::contents() const {
  std::lock_guard lock(mutex_);
  return scenario_.contents;
}

void SimEeprom::SetContents(const EepromContents& contents) {
  std::lock_guard lock(mutex_);
  scenario_.contents = contents;
}

void SimEeprom::SetReadError(int32_t error) {
  std::lock_guard lock(mutex_);
  scenario_.read_error = error;
}

uint32_t SimEeprom::loaded() const {
  std::lock_guard lock(mutex_);
  return loads_ - frees_;
}

uint32_t SimEeprom::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

uint32_t SimEeprom::frees() const {
  std::lock_guard lock(mutex_);
  return frees_;
}

std::vector<EepromRead> SimEeprom::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace vyn::sim
