// The small exports: settings the caller stores and reads back, fixed facts
// about the terminal, and direct serial port control. They work in any
// state, also before LSCHwInit.
#include <cstring>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "serial/port_log.h"
#include "serial/serial_port.h"

namespace vyn {
namespace {

// The array has the full LscProductNameSize bytes with zeros after the text, so copying it whole
// also clears the rest of the caller's buffer.
constexpr char kProductName[LscProductNameSize] = "HX-Q731";
constexpr VynWideChar kSettingsPath[] = {'F', 'l', 'a', 's', 'h', 'D', 'i', 's', 'k', 0};
constexpr VynWideChar kTriggerKeyEventName[] = {'S', 'u', 'b', 'M', '_', 'T', 'r', 'g',
                                                'K', 'e', 'y', 'I', 'n', 'p', 'u', 't',
                                                'N', 'o', 't', 'i', 'f', 'y', 0};
// recorded_exports.cpp reads the same 10 and 23 units back from the caller's buffers. A changed
// text stops the build here, as a reminder to change the constants there too.
static_assert(sizeof kSettingsPath / sizeof kSettingsPath[0] == 10);
static_assert(sizeof kTriggerKeyEventName / sizeof kTriggerKeyEventName[0] == 23);

constexpr int32_t kPlatformIndicator = 1;
// LSCHwGetModuleInfo clears this many bytes of Revision, so that field must not be smaller.
constexpr uint32_t kModuleInfoTextBytes = 64;

struct KeyMapping {
  uint32_t key_bit;
  int32_t virtual_key;
};

// Each entry stands for a single key bit; combinations are not listed and so are not found.
constexpr KeyMapping kVirtualKeys[] = {
    {0x001, 0xEA}, {0x002, 0xE9}, {0x004, 0xE0}, {0x008, 0x25},  // left arrow
    {0x010, 0x27},                                               // right arrow
    {0x020, 0x26},                                               // up arrow
    {0x040, 0x28},                                               // down arrow
    {0x080, 0xEB}, {0x100, 0xE6},
};

// Four 16-bit values, each stored high byte first.
void PackSwing(const int32_t (&values)[4], uint8_t* params) {
  // Only the low 16 bits of each value are kept: 0x1234 is stored as 0x12, 0x34, and 70000
  // (0x11170) as 0x11, 0x70.
  for (int i = 0; i < 4; ++i) {
    params[2 * i] = static_cast<uint8_t>(values[i] >> 8);
    params[2 * i + 1] = static_cast<uint8_t>(values[i]);
  }
}

// The bytes are unsigned, so the result lies in 0 to 65535: 0x12, 0x34 gives 18 * 256 + 52 = 4660,
// and a stored -1 comes back as 65535.
int32_t UnpackSwing(const uint8_t* params, int i) {
  return params[2 * i] * 256 + params[2 * i + 1];
}

}  // namespace
}  // namespace vyn

using vyn::g_state;

// Only drops what the port has received so far; the trigger is switched by LSCHwStartScan.
int32_t vyn::exports::LSCHwLaserOn(void) {
  vyn::SerPurgeRx();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwLaserOff(void) { return LscResultSuccess; }

int32_t vyn::exports::LSCHwSetSwing(int32_t mode, int32_t value1, int32_t value2, int32_t value3,
                                    int32_t value4) {
  // The mode and its values change under one lock, so LSCHwGetSwing cannot return the mode of one
  // call with the values of another.
  vyn::SwingLock.Enter();
  g_state.SwingMode = mode;
  vyn::PackSwing({value1, value2, value3, value4}, g_state.SwingParams);
  vyn::SwingLock.Leave();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetSwing(int32_t* mode, int32_t* value1, int32_t* value2,
                                    int32_t* value3, int32_t* value4) {
  // Only the copying is done under the lock. Unpacking and writing to the caller's memory wait
  // until it is released.
  vyn::SwingLock.Enter();
  const int32_t swing_mode = g_state.SwingMode;
  uint8_t params[vyn::kSwingParamBytes];
  std::memcpy(params, g_state.SwingParams, sizeof params);
  vyn::SwingLock.Leave();
  *mode = swing_mode;
  *value1 = vyn::UnpackSwing(params, 0);
  *value2 = vyn::UnpackSwing(params, 1);
  *value3 = vyn::UnpackSwing(params, 2);
  *value4 = vyn::UnpackSwing(params, 3);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetModuleInfo(LscModuleInfo* info) {
  info->InfoKind = LscModuleInfoKind;
  std::memset(info->Revision, 0, vyn::kModuleInfoTextBytes);
  uint32_t length = g_state.ModuleRevisionLength;
  // At most 63 bytes are copied, so at least one of the zeros set above ends the text: a stored
  // length of 80 gives 63 characters, and 0, as before any revision was read, an empty text.
  if (length > vyn::kModuleInfoTextBytes - 1) length = vyn::kModuleInfoTextBytes - 1;
  std::memcpy(info->Revision, g_state.ModuleRevision, length);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwOpenSerialPort(void) {
  return vyn::SerOpen() ? LscResultSuccess : LscResultCommFailed;
}

int32_t vyn::exports::LSCHwCloseSerialPort(void) {
  return vyn::SerClose() ? LscResultSuccess : LscResultCommFailed;
}

int32_t vyn::exports::LSCHwGetProductName(char* buffer) {
  std::memcpy(buffer, vyn::kProductName, sizeof vyn::kProductName);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetSystemSettingsPath(VynWideChar* buffer) {
  std::memcpy(buffer, vyn::kSettingsPath, sizeof vyn::kSettingsPath);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetVirtualKey(uint32_t key, int32_t* virtual_key) {
  for (const vyn::KeyMapping& mapping : vyn::kVirtualKeys) {
    // The whole value is compared, not masked, so 0x003 matches neither 0x001 nor 0x002 and ends
    // in LscResultNotInTable with virtual_key unwritten.
    if (mapping.key_bit == key) {
      *virtual_key = mapping.virtual_key;
      return LscResultSuccess;
    }
  }
  return LscResultNotInTable;
}

int32_t vyn::exports::LSCHwGetPlatform(int32_t* platform) {
  *platform = vyn::kPlatformIndicator;
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetKeyQuickEventName(uint32_t keys, VynWideChar* buffer) {
  // All three bits must be set, and further bits do no harm. Otherwise the buffer stays as it was
  // and the call still succeeds. The buffer needs room for 23 units.
  if ((keys & vyn::kTriggerKeyBits) == vyn::kTriggerKeyBits) {
    std::memcpy(buffer, vyn::kTriggerKeyEventName, sizeof vyn::kTriggerKeyEventName);
  }
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetNeedEarlyLed(int32_t* need) {
  *need = 1;
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwSetPortLog(int32_t mode) {
  vyn::SetPortLogMode(mode);
  return LscResultSuccess;
}

// Asks the port log itself and not g_state.dwPortLog, which keeps the start-up option even after
// LSCHwInit has switched the log off.
int32_t vyn::exports::LSCHwGetPortLog(int32_t* mode) {
  *mode = vyn::GetPortLogMode();
  return LscResultSuccess;
}

// LSCHwInit sets this field to 0 when it starts.
int32_t vyn::exports::LSCHwGetReadTwiceMode(int32_t* mode) {
  *mode = g_state.ReadTwiceMode;
  return LscResultSuccess;
}
