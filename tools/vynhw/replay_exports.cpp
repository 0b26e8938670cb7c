/*
 * Turns a recorded call line back into a live call of the library, and a return's values into text
 * for people. CallRecordedExport finds the name in a constant table, wraps the event in an
 * Arguments view and runs the entry's function, which rebuilds the inputs from the line and lends
 * the library buffers for its outputs. Just the result code comes back that way; what the library
 * wrote to those buffers is dropped. ReplayableExport searches the same table, so it accepts
 * exactly the names that can be called. DescribeReturn stands apart from the table and works on
 * the values it is handed.
 */
#include "replay_exports.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "VynHw.h"
#include "symbology_names.h"

namespace vyn::cli {

namespace {

using platform::RecordedEvent;
using platform::RecordedValue;

// The arguments of a call line by name; what the line does not have is the
// default, as the caller's own.
class Arguments {
 public:
  // Keeps a reference, not a copy: the event must outlive this view and the pointers Bytes
  // returns. CallRecordedExport makes one for the length of a single call.
  explicit Arguments(const RecordedEvent& call) : call_(call) {}

  // A value that has the name but holds text or bytes counts as missing, and gives the fallback
  // too.
  int64_t Number(const char* name, int64_t fallback = 0) const {
    const RecordedValue* value = Find(name);
    return value != nullptr && value->kind == RecordedValue::Kind::kNumber ? value->number
                                                                           : fallback;
  }
  int32_t Int(const char* name) const { return static_cast<int32_t>(Number(name)); }
  // Keeps the low 32 bits, so a line that holds -1 gives 4294967295.
  uint32_t Uint(const char* name) const { return static_cast<uint32_t>(Number(name)); }
  // Bytes the line has, or nullptr.
  const std::string* Bytes(const char* name) const {
    const RecordedValue* value = Find(name);
    return value != nullptr && value->kind != RecordedValue::Kind::kNumber ? &value->bytes
                                                                           : nullptr;
  }
  // A record of the caller's, filled from the line's bytes. A line edited to
  // hold fewer bytes, or none, is replayed with what it holds and the rest
  // zero: the library is never handed a null record, which no caller that
  // recorded the line could have passed it and gone on.
  template <typename Record>
  const Record* Fill(const char* name, Record* record) const {
    // Cleared before the copy, so a short line leaves zeros behind its bytes and nothing of an
    // earlier use. Record must be a plain structure that can be filled bytewise.
    std::memset(record, 0, sizeof *record);
    const std::string* bytes = Bytes(name);
    if (bytes != nullptr) {
      // The smaller size bounds the copy on both sides: a longer line is cut to the record, a
      // shorter one is not read past its end.
      std::memcpy(record, bytes->data(), std::min(bytes->size(), sizeof *record));
    }
    return record;
  }

 private:
  // With a name twice on the line, the first one counts.
  const RecordedValue* Find(const char* name) const {
    for (const RecordedValue& value : call_.values) {
      if (value.name == name) return &value;
    }
    return nullptr;
  }

  const RecordedEvent& call_;
};

using Invoke = int32_t (*)(const Arguments& a);

// The function is a plain pointer, so a lambda in the table must not capture; all it needs has to
// come through Arguments.
struct ReplayedExport {
  const char* name;
  Invoke invoke;
};

// The length goes in as the caller had it and may be overwritten by the library; DescribeReturn
// compares the two to tell what happened.
int32_t GetDecodeResult(const Arguments& a) {
  uint8_t data[LscDecodeBufferSize] = {};
  auto length = static_cast<uint16_t>(a.Number("length", UINT16_MAX));
  uint32_t symbology = 0;
  return LSCHwGetDecodeResult(data, &length, &symbology);
}

int32_t SetConfiguration(const Arguments& a) {
  LscConfiguration configuration;
  return LSCHwSetConfiguration(a.Fill("configuration", &configuration));
}

int32_t SetCustomize(const Arguments& a) {
  // Static, so the record outlives the call and keeps its address. Fill clears it each time, so no
  // call sees the last one's bytes, but two calls at once would share it.
  static LscCustomize customize;
  return LSCHwSetCustomize(a.Fill("customize", &customize));
}

// The image the call line holds; a line edited to hold less is replayed
// with what it holds.
int32_t DownloadFirmware(const Arguments& a) {
  const std::string* image = a.Bytes("image");
  static const uint8_t kNone = 0;
  // No image still means a real call, with size 0 and a pointer that is not null.
  if (image == nullptr || image->empty()) return LSCHwFWDownloadFirmware(&kNone, 0);
  // A line with size 4096 and 1000 bytes of image passes 1000; one with size 500 passes 500.
  // Compared in 64 bits, and the result fits 32 because the recorded size does.
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(a.Uint("size"), image->size()));
  return LSCHwFWDownloadFirmware(reinterpret_cast<const uint8_t*>(image->data()), size);
}

// Room for the records the call asked for, up to a bound a session's size
// can justify.
int32_t ScanTest(const Arguments& a) {
  constexpr int32_t kMostRecords = 100000;
  // The library is told the bounded count, not the recorded one, so count and room shrink
  // together: 250000 becomes 100000 in both.
  const int32_t count = std::min(a.Int("count"), kMostRecords);
  // A count of zero or less goes to the library unchanged, but with room for one record, so that
  // data() is not null.
  std::vector<ScanTestResult> results(count > 0 ? static_cast<size_t>(count) : 1);
  return LSCHwScanTest(a.Uint("mode"), count, results.data());
}

// The command as the line holds it; a line edited to hold fewer bytes than
// its length is replayed with those it holds.
int32_t SendReceiveCommandData(const Arguments& a) {
  uint8_t reply[LscCommandReplyBufferSize] = {};
  int32_t reply_length = 0;
  const std::string* command = a.Bytes("command");
  int32_t length = a.Int("length");
  // Unlike a record from Fill, a command missing from the line is passed on as null, with the
  // length the line has.
  if (command == nullptr) return LSCHwSendReceiveCommandData(nullptr, length, reply, &reply_length);
  // The sign is tested first, since a negative length cast to size_t would look huge and be
  // replaced. Zero and negative lengths reach the library as recorded.
  if (length > 0 && static_cast<size_t>(length) > command->size()) {
    length = static_cast<int32_t>(command->size());
  }
  return LSCHwSendReceiveCommandData(reinterpret_cast<const uint8_t*>(command->data()), length,
                                     reply, &reply_length);
}

int32_t ReadLog(const Arguments& a) {
  uint32_t w[8] = {};
  return LSCHwReadLog(a.Int("slot"), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
}

// Exports whose only output is one value, or a text of a fixed buffer.
template <int32_t (*Export)(int32_t*)>
int32_t OneOutput(const Arguments&) {
  // The export is a template argument, so each use is a function of its own with the signature the
  // table wants.
  int32_t value = 0;
  return Export(&value);
}

// Names must be spelled as the session has them, and so must the argument names: a misspelt one
// raises no error but is read as 0. An entry added here is at once accepted by ReplayableExport
// and callable.
const ReplayedExport kExports[] = {
    {"LSCHwInit", [](const Arguments&) { return LSCHwInit(); }},
    {"LSCHwDeinit", [](const Arguments&) { return LSCHwDeinit(); }},
    {"LSCHwPowerUp", [](const Arguments&) { return LSCHwPowerUp(); }},
    {"LSCHwPowerDown", [](const Arguments&) { return LSCHwPowerDown(); }},
    {"LSCHwStartScan", [](const Arguments&) { return LSCHwStartScan(); }},
    {"LSCHwStopScan", [](const Arguments&) { return LSCHwStopScan(); }},
    {"LSCHwGetDecodeResult", GetDecodeResult},
    {"LSCHwSetConfiguration", SetConfiguration},
    {"LSCHwSetCustomize", SetCustomize},
    {"LSCHwSetReadTwiceMode",
     [](const Arguments& a) { return LSCHwSetReadTwiceMode(a.Int("mode")); }},
    {"LSCHwGetReadTwiceMode", OneOutput<LSCHwGetReadTwiceMode>},
    {"LSCHwGetDefaultSettings",
     [](const Arguments&) {
       LscConfiguration table;
       return LSCHwGetDefaultSettings(&table);
     }},
    {"LSCHwGetAvailableDigit",
     [](const Arguments&) {
       LscConfiguration table;
       return LSCHwGetAvailableDigit(&table);
     }},
    {"LSCHwGetAvailableSelect",
     [](const Arguments&) {
       std::vector<uint8_t> table(LscAvailableSelectSize);
       return LSCHwGetAvailableSelect(table.data());
     }},
    {"LSCHwCheckSupportAPI",
     [](const Arguments& a) {
       int32_t value = 0;
       return LSCHwCheckSupportAPI(a.Int("id"), &value);
     }},
    {"LSCHwFWGetFirmwareVersion",
     [](const Arguments&) {
       char text[LscFirmwareVersionBufferSize] = {};
       return LSCHwFWGetFirmwareVersion(text);
     }},
    {"LSCHwFWDownloadFirmware", DownloadFirmware},
    {"LSCHwScanTest", ScanTest},
    {"LSCHwLaserCalibrationOn", [](const Arguments&) { return LSCHwLaserCalibrationOn(); }},
    {"LSCHwLaserCalibrationOff", [](const Arguments&) { return LSCHwLaserCalibrationOff(); }},
    {"LSCHwGetCalibResult",
     [](const Arguments&) {
       CalibResult result{};
       return LSCHwGetCalibResult(&result);
     }},
    {"LSCHwFocusStart", [](const Arguments& a) { return LSCHwFocusStart(a.Uint("position")); }},
    {"LSCHwReadFocusSstatus", [](const Arguments&) { return LSCHwReadFocusSstatus(); }},
    {"LSCHwCheckEepromModel", [](const Arguments&) { return LSCHwCheckEepromModel(); }},
    {"LSCHwGetEepromSwingParam",
     [](const Arguments&) {
       uint8_t swing[LscEepromSwingParamSize] = {};
       return LSCHwGetEepromSwingParam(swing);
     }},
    {"LSCHwBuzzer", [](const Arguments& a) { return LSCHwBuzzer(a.Int("pattern")); }},
    {"LSCHwLED", [](const Arguments& a) { return LSCHwLED(a.Int("led")); }},
    {"LSCHwVibrator", [](const Arguments& a) { return LSCHwVibrator(a.Int("on")); }},
    {"LSCHwWriteLog",
     [](const Arguments& a) {
       return LSCHwWriteLog(a.Uint("code"), a.Uint("arg1"), a.Uint("arg2"), a.Uint("arg3"),
                            a.Uint("arg4"), a.Uint("arg5"), a.Uint("arg6"), a.Uint("arg7"));
     }},
    {"LSCHwReadLog", ReadLog},
    {"InSuspendSequence", [](const Arguments&) { return InSuspendSequence(); }},
    {"LSCHwOpenSerialPort", [](const Arguments&) { return LSCHwOpenSerialPort(); }},
    {"LSCHwCloseSerialPort", [](const Arguments&) { return LSCHwCloseSerialPort(); }},
    {"LSCHwSendReceiveCommandData", SendReceiveCommandData},
    {"LSCHwLaserOn", [](const Arguments&) { return LSCHwLaserOn(); }},
    {"LSCHwLaserOff", [](const Arguments&) { return LSCHwLaserOff(); }},
    {"LSCHwSetPortLog", [](const Arguments& a) { return LSCHwSetPortLog(a.Int("mode")); }},
    {"LSCHwGetPortLog", OneOutput<LSCHwGetPortLog>},
    {"LSCHwSetSwing",
     [](const Arguments& a) {
       return LSCHwSetSwing(a.Int("mode"), a.Int("value1"), a.Int("value2"), a.Int("value3"),
                            a.Int("value4"));
     }},
    {"LSCHwGetSwing",
     [](const Arguments&) {
       int32_t v[5] = {};
       return LSCHwGetSwing(&v[0], &v[1], &v[2], &v[3], &v[4]);
     }},
    {"LSCHwGetModuleInfo",
     [](const Arguments&) {
       LscModuleInfo info{};
       return LSCHwGetModuleInfo(&info);
     }},
    {"LSCHwGetProductName",
     [](const Arguments&) {
       char name[LscProductNameSize] = {};
       return LSCHwGetProductName(name);
     }},
    {"LSCHwGetSystemSettingsPath",
     [](const Arguments&) {
       VynWideChar path[16] = {};
       return LSCHwGetSystemSettingsPath(path);
     }},
    {"LSCHwGetVirtualKey",
     [](const Arguments& a) {
       // The recorded "key" is the input; this variable of the same name just receives the output.
       int32_t key = 0;
       return LSCHwGetVirtualKey(a.Uint("key"), &key);
     }},
    {"LSCHwGetPlatform", OneOutput<LSCHwGetPlatform>},
    {"LSCHwGetKeyQuickEventName",
     [](const Arguments& a) {
       VynWideChar name[32] = {};
       return LSCHwGetKeyQuickEventName(a.Uint("keys"), name);
     }},
    {"LSCHwGetNeedEarlyLed", OneOutput<LSCHwGetNeedEarlyLed>},
};

// The match is exact, case included. The entry found belongs to a constant table, so the pointer
// stays valid.
const ReplayedExport* Find(const std::string& name) {
  for (const ReplayedExport& entry : kExports) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

const RecordedValue* Output(const std::vector<RecordedValue>& outputs, const char* name) {
  for (const RecordedValue& value : outputs) {
    if (value.name == name) return &value;
  }
  return nullptr;
}

// The outputs as the line has them, for an export without a description.
std::string Written(const std::vector<RecordedValue>& outputs) {
  // Values are parted by spaces, numbers in full and raw bytes by their count alone: "mode=2
  // table=16 bytes". No outputs give an empty text, which DescribeReturn relies on to leave out
  // the brackets.
  std::string text;
  for (const RecordedValue& value : outputs) {
    text += (text.empty() ? "" : " ") + value.name + "=";
    if (value.kind == RecordedValue::Kind::kNumber) {
      text += std::to_string(value.number);
    } else if (value.kind == RecordedValue::Kind::kText) {
      text += "`" + Printable(value.bytes) + "`";
    } else {
      text += std::to_string(value.bytes.size()) + " bytes";
    }
  }
  return text;
}

}  // namespace

bool ReplayableExport(const std::string& name) { return Find(name) != nullptr; }

// Concerns the outputs alone; the result of LSCHwReadLog is not exempted here.
bool OutputsCompared(const std::string& name) { return name != "LSCHwReadLog"; }

int32_t CallRecordedExport(const RecordedEvent& call) {
  const ReplayedExport* entry = Find(call.name);
  // A name not in the table gives a failure code without a call of the library. A caller cannot
  // tell that from the same code returned by an export, so ReplayableExport has to be asked first.
  return entry != nullptr ? entry->invoke(Arguments(call)) : LscResultCommFailed;
}

// The cases go from special to general, and the first that fits wins: a decode with its data, any
// export with a revision, a decode without data, then the outputs as written.
std::string DescribeReturn(const std::string& name, int32_t result,
                           const std::vector<RecordedValue>& outputs,
                           const std::vector<RecordedValue>& arguments) {
  std::string text = std::to_string(result);
  const RecordedValue* data = Output(outputs, "data");
  const RecordedValue* symbology = Output(outputs, "symbology");
  const RecordedValue* revision = Output(outputs, "revision");
  if (name == "LSCHwGetDecodeResult" && data != nullptr && symbology != nullptr) {
    // A symbology without a family name is still shown, by number: 57 would read "code 57".
    const std::string family = FamilyName(static_cast<uint32_t>(symbology->number));
    return text + " (" + (family.empty() ? "code " + std::to_string(symbology->number) : family) +
           ", `" + Printable(data->bytes) + "`)";
  }
  if (revision != nullptr) return text + " (revision `" + Printable(revision->bytes) + "`)";
  if (name == "LSCHwGetDecodeResult") {
    // Nothing delivered: a refusal wrote the length, "nothing arrived" left it.
    const RecordedValue* length = Output(outputs, "length");
    const RecordedValue* passed = Output(arguments, "length");
    // Passed 4096 and recorded as 4096, the length counts as untouched and is left out; recorded
    // as 0, it adds " (length 0)". If the call line has no length, any length in the outputs
    // counts as written.
    const bool written =
        length != nullptr && (passed == nullptr || passed->number != length->number);
    return written ? text + " (length " + std::to_string(length->number) + ")" : text;
  }
  const std::string written = Written(outputs);
  return written.empty() ? text : text + " (" + written + ")";
}

}  // namespace vyn::cli
