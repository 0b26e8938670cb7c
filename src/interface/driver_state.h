// Every piece of module-level state of the driver, one block per process.
// Constant-initialised: nothing runs at load time, and every buffer has a
// fixed size.
#pragma once

#include <cstdint>

#include "VynHw.h"
#include "platform/handle.h"

namespace vyn {

inline constexpr uint32_t kCommandBytes = 32;
inline constexpr uint32_t kCommandTableEntries = 64;
inline constexpr uint32_t kTemplateRecords = 58;  // 57 templates and the empty end record
inline constexpr uint32_t kRegistryCommandSlots = 4;
inline constexpr uint32_t kModuleRevisionBytes = 128;
inline constexpr uint32_t kDecodeTailBytes = 8;
inline constexpr uint32_t kSwingParamBytes = 8;

inline constexpr uint32_t kBaud9600 = 9600;
inline constexpr uint32_t kBaud115200 = 115200;

struct MdlCommandEntry {
  uint8_t Command[kCommandBytes];   // parameter packet without checksum, zero-filled
  uint8_t LastSent[kCommandBytes];  // Command as last acknowledged; zero when not sent
};
static_assert(sizeof(MdlCommandEntry) == 64);

struct MdlCommandTable {
  MdlCommandEntry Entry[kCommandTableEntries];
};
static_assert(sizeof(MdlCommandTable) == 4096);

// A template table: records of 32 bytes, ended by a record of length 0.
struct CommandTemplateTable {
  uint8_t Record[kTemplateRecords][kCommandBytes];
};

struct DriverState {
  uint32_t BaudRate = kBaud9600;
  platform::Handle SerialPort = platform::kInvalidHandle;
  int32_t FocusStatus = 0;  // 0, or the number of the focus request pending
  uint32_t FocusRequests = 0;
  int32_t SwingMode = 0;
  uint8_t SwingParams[kSwingParamBytes] = {};
  uint32_t FocusPosition = 0;
  platform::Handle FocusEvent = platform::kNullHandle;
  uint8_t LastDecodeTail[kDecodeTailBytes] = {};
  uint8_t ModuleRevision[kModuleRevisionBytes] = {};
  uint32_t ModuleRevisionLength = 0;
  int32_t ReadTwiceMode = 0;
  platform::Handle BuzzerEvent = platform::kNullHandle;
  int32_t BuzzerPattern = 0;
  uint32_t BuzzerRequests = 0;  // handed to the worker and not yet played
  int32_t ModuleWorks = 0;

  uint32_t dwPortLog = 0;
  uint32_t dwDoCodabar = 0;
  uint32_t dwDoWpc = 0;
  uint32_t dwDoCode93 = 0;
  uint32_t dwDoCode128 = 0;
  uint32_t dwDoWpcAddonMode = 0;
  uint32_t dwDoCharComposeFix = 0;
  uint8_t RegistryCommands[kRegistryCommandSlots][kCommandBytes] = {};

  LscConfiguration CurrentConfiguration = {};
  LscCustomize CurrentCustomize = {};
  MdlCommandTable CommandTable = {};
  // The command table holds a translation of the stored records (by a
  // configuration or read-twice export): a fill from templates, at start-up
  // or by the revision overlay, is translated again.
  bool CommandTableTranslated = false;

  // The revision-dependent templates; one byte may be set from the registry.
  CommandTemplateTable AltCommandTemplates = {};

  // Mapped windows, in their declared order; null while not mapped.
  void* PowerGpioWindow = nullptr;
  void* ControlGpioWindow = nullptr;
  void* PadConfWindow = nullptr;
  uint8_t* SuspendAreaWindow = nullptr;
  uint8_t* EventLogWindow = nullptr;

  int32_t PortLogMode = 0;
  uint32_t DownloadMessageId = 0;
};

// The block as it is at load.
DriverState InitialDriverState();

// The block itself. ScanLock lives beside it: a lock cannot be copied, and the
// block is reset by copying a fresh one over it.
extern DriverState g_state;
extern platform::CriticalSection ScanLock;
// Guards SwingMode and SwingParams: a caller may set them from any thread
// while an upload reads them.
extern platform::CriticalSection SwingLock;
// Guards LastDecodeTail: a read stores it while the focus worker takes it.
extern platform::CriticalSection DecodeTailLock;
void CopyLastDecodeTail(uint8_t (&tail)[kDecodeTailBytes]);

// Whether the focus and buzzer workers have been started in this process.
// They run until the process ends, so later LSCHwInit calls reuse them.
extern bool g_workers_started;

}  // namespace vyn
