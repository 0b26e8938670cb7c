// The exported names: each tells a session recording of the call, with its
// arguments, runs the export's body (export_bodies.h), and tells of the
// return with the result and the outputs small enough to keep: a barcode,
// the revision text, a reply. Outputs are read only where the export wrote
// them. The exports that do nothing (stubs.cpp) have nothing to record.
#include <algorithm>
#include <cstdint>

#include "VynHw.h"
#include "interface/call_recording.h"
#include "interface/export_bodies.h"

namespace {

using namespace vyn;

// The outputs of LSCHwSystemSettingsPath and LSCHwGetKeyQuickEventName.
constexpr uint32_t kSettingsPathUnits = 10;
// Counts 22 letters and the terminating zero, the size LSCHwGetKeyQuickEventName copies out in
// small_exports.cpp. A change to that name has to change this number too, or the record is cut
// short or runs past what was written.
constexpr uint32_t kKeyEventNameUnits = 23;
// The mode and the four values of LSCHwGetSwing.
constexpr uint32_t kSwingWords = 5;

// The body is a template argument, so each export gets its own instance that calls its body
// directly.
template <int32_t (*Body)()>
int32_t Plain(const char* name) {
  // The begin record has to come before the body runs, so that a call that never returns still
  // shows up in the session.
  RecordBegin(name);
  // Body() is an argument here, so it has finished before RecordReturn is entered.
  return RecordReturn(name, Body());
}

// Reads an output or in-out number for the record. A null pointer is recorded as 0, so the record
// alone does not tell it from a stored 0. The 64-bit result holds the uint16_t and int32_t values
// passed here unchanged.
template <typename T>
int64_t ValueAt(const T* p) {
  return p != nullptr ? static_cast<int64_t>(*p) : 0;
}

// A call whose one argument is a number, without outputs.
template <typename Argument, int32_t (*Body)(Argument)>
int32_t OneNumber(const char* name, const char* argument, Argument value) {
  // The argument is recorded as the caller gave it, before the body can refuse it.
  RecordBegin(name, Number(argument, value));
  return RecordReturn(name, Body(value));
}

// A call whose one output is a number, without arguments.
template <int32_t (*Body)(int32_t*)>
int32_t OneOutput(const char* name, const char* output, int32_t* value) {
  RecordBegin(name);
  // The body is called in a statement of its own. C++ leaves the order of evaluating arguments
  // open, so with both inside the RecordReturn call the output could be read before the body wrote
  // it.
  const int32_t result = Body(value);
  return RecordReturn(name, result, Number(output, ValueAt(value)));
}

// A call whose one output is a buffer that the export fills only when it
// succeeds, without arguments; `shown` is that buffer's value.
template <typename Buffer, int32_t (*Body)(Buffer*)>
int32_t FilledOnSuccess(const char* name, Buffer* buffer, CallValue shown) {
  // The caller builds `shown` before the body has run, so it must refer to the buffer and not to a
  // copy of its earlier contents.
  RecordBegin(name);
  const int32_t result = Body(buffer);
  // After a failure the buffer may still hold whatever the caller had there, so only the result is
  // recorded.
  if (result != LscResultSuccess) return RecordReturn(name, result);
  return RecordReturn(name, result, shown);
}

}  // namespace

// A call without arguments or outputs.
#define VYNHW_RECORDED_PLAIN(name) \
  extern "C" int32_t name(void) { return Plain<exports::name>(#name); }

// This line defines the extern "C" function LSCHwInit, which returns
// Plain<exports::LSCHwInit>("LSCHwInit"). The exports:: qualifier matters: without it the name
// would mean the exported function itself, and the call would never reach the body.
VYNHW_RECORDED_PLAIN(LSCHwInit)
VYNHW_RECORDED_PLAIN(LSCHwDeinit)
VYNHW_RECORDED_PLAIN(LSCHwPowerUp)
VYNHW_RECORDED_PLAIN(LSCHwPowerDown)
VYNHW_RECORDED_PLAIN(LSCHwStartScan)
VYNHW_RECORDED_PLAIN(LSCHwStopScan)
VYNHW_RECORDED_PLAIN(LSCHwLaserOn)
VYNHW_RECORDED_PLAIN(LSCHwLaserOff)
VYNHW_RECORDED_PLAIN(LSCHwOpenSerialPort)
VYNHW_RECORDED_PLAIN(LSCHwCloseSerialPort)
VYNHW_RECORDED_PLAIN(LSCHwLaserCalibrationOn)
VYNHW_RECORDED_PLAIN(LSCHwLaserCalibrationOff)
VYNHW_RECORDED_PLAIN(LSCHwCheckEepromModel)
VYNHW_RECORDED_PLAIN(LSCHwReadFocusSstatus)
VYNHW_RECORDED_PLAIN(InSuspendSequence)

// ---- Reading ----

// The length the caller passed is recorded too: a refusal writes 0 into it,
// "nothing arrived" leaves it as it was.
extern "C" int32_t LSCHwGetDecodeResult(uint8_t* data, uint16_t* length, uint32_t* symbology) {
  // One constant serves every record call below, so the begin and the return carry the same name.
  constexpr const char* kName = "LSCHwGetDecodeResult";
  // ValueAt is used because the caller's pointer may be null, and recording must not fail before
  // the body has had its chance to refuse the call.
  RecordBegin(kName, Number("length", ValueAt(length)));
  const int32_t result = exports::LSCHwGetDecodeResult(data, length, symbology);
  // data and symbology are left out here, since only a successful read is taken to have filled
  // them.
  if (result != LscResultSuccess)
    return RecordReturn(kName, result, Number("length", ValueAt(length)));
  // The byte count read from data is capped at the buffer size, while the length recorded below
  // stays the one the body reported. From here on the pointers are used unchecked, so success from
  // the body has to imply that they are not null.
  const uint32_t delivered = std::min<uint32_t>(*length, LscDecodeBufferSize);
  return RecordReturn(kName, result, Number("length", *length), Number("symbology", *symbology),
                      ByteText("data", data, delivered));
}

// ---- Configuration ----

extern "C" int32_t LSCHwSetConfiguration(const LscConfiguration* configuration) {
  constexpr const char* kName = "LSCHwSetConfiguration";
  // The whole structure goes into the begin record, so the input is kept whatever the body
  // returns.
  RecordBegin(kName, Bytes("configuration", configuration, sizeof(LscConfiguration)));
  return RecordReturn(kName, exports::LSCHwSetConfiguration(configuration));
}

extern "C" int32_t LSCHwSetCustomize(const LscCustomize* customize) {
  constexpr const char* kName = "LSCHwSetCustomize";
  // Recorded by its size in memory, so a change to the layout of LscCustomize also changes what
  // the recorded bytes mean.
  RecordBegin(kName, Bytes("customize", customize, sizeof(LscCustomize)));
  return RecordReturn(kName, exports::LSCHwSetCustomize(customize));
}

extern "C" int32_t LSCHwSetReadTwiceMode(int32_t mode) {
  // The argument type is spelled out because the type of the second template parameter, the body,
  // depends on it.
  return OneNumber<int32_t, exports::LSCHwSetReadTwiceMode>("LSCHwSetReadTwiceMode", "mode", mode);
}

extern "C" int32_t LSCHwGetReadTwiceMode(int32_t* mode) {
  // The body writes the mode on each call, so OneOutput needs no check of the result.
  return OneOutput<exports::LSCHwGetReadTwiceMode>("LSCHwGetReadTwiceMode", "mode", mode);
}

// The tables are the library's own; only their results are recorded.
extern "C" int32_t LSCHwGetDefaultSettings(LscConfiguration* configuration) {
  constexpr const char* kName = "LSCHwGetDefaultSettings";
  RecordBegin(kName);
  return RecordReturn(kName, exports::LSCHwGetDefaultSettings(configuration));
}

extern "C" int32_t LSCHwGetAvailableDigit(LscConfiguration* table) {
  constexpr const char* kName = "LSCHwGetAvailableDigit";
  RecordBegin(kName);
  return RecordReturn(kName, exports::LSCHwGetAvailableDigit(table));
}

extern "C" int32_t LSCHwGetAvailableSelect(uint8_t* table) {
  constexpr const char* kName = "LSCHwGetAvailableSelect";
  RecordBegin(kName);
  return RecordReturn(kName, exports::LSCHwGetAvailableSelect(table));
}

extern "C" int32_t LSCHwCheckSupportAPI(int32_t id, int32_t* value) {
  constexpr const char* kName = "LSCHwCheckSupportAPI";
  RecordBegin(kName, Number("id", id));
  const int32_t result = exports::LSCHwCheckSupportAPI(id, value);
  // The value is read whatever the result is. Where the body leaves it alone, the record shows the
  // number the caller had there, or 0 for a null pointer.
  return RecordReturn(kName, result, Number("value", ValueAt(value)));
}

// ---- Firmware ----

extern "C" int32_t LSCHwFWGetFirmwareVersion(char* buffer) {
  // The text is limited to the size of the version buffer and gets into the record only after
  // success.
  return FilledOnSuccess<char, exports::LSCHwFWGetFirmwareVersion>(
      "LSCHwFWGetFirmwareVersion", buffer, Text("revision", buffer, LscFirmwareVersionBufferSize));
}

// The image is recorded whole: a replay sends it again.
extern "C" int32_t LSCHwFWDownloadFirmware(const uint8_t* image, uint32_t size) {
  constexpr const char* kName = "LSCHwFWDownloadFirmware";
  // The size is unsigned and goes straight in as the byte count, so the caller must supply at
  // least that many readable bytes at image.
  RecordBegin(kName, Number("size", size), Bytes("image", image, size));
  return RecordReturn(kName, exports::LSCHwFWDownloadFirmware(image, size));
}

// ---- Service functions ----

// Only the result: a read that fails ends the collection and leaves the
// later records as the caller had them, so which records hold the engine's
// reads is the engine's bytes' to say.
extern "C" int32_t LSCHwScanTest(uint32_t mode, int32_t count, ScanTestResult* results) {
  constexpr const char* kName = "LSCHwScanTest";
  // The count is kept as passed, so the session shows how many reads were asked for even though
  // the results are not in it.
  RecordBegin(kName, Number("mode", mode), Number("count", count));
  return RecordReturn(kName, exports::LSCHwScanTest(mode, count, results));
}

extern "C" int32_t LSCHwGetCalibResult(CalibResult* result) {
  // The structure is recorded as raw bytes, so a reader of the session needs the same CalibResult
  // layout.
  return FilledOnSuccess<CalibResult, exports::LSCHwGetCalibResult>(
      "LSCHwGetCalibResult", result, Bytes("values", result, sizeof(CalibResult)));
}

extern "C" int32_t LSCHwFocusStart(uint32_t position) {
  return OneNumber<uint32_t, exports::LSCHwFocusStart>("LSCHwFocusStart", "position", position);
}

extern "C" int32_t LSCHwGetEepromSwingParam(uint8_t* buffer) {
  // A fixed block of LscEepromSwingParamSize bytes, so the caller's buffer must be at least that
  // large.
  return FilledOnSuccess<uint8_t, exports::LSCHwGetEepromSwingParam>(
      "LSCHwGetEepromSwingParam", buffer, Bytes("swing", buffer, LscEepromSwingParamSize));
}

// ---- Indicators, event log ----

extern "C" int32_t LSCHwBuzzer(int32_t pattern) {
  return OneNumber<int32_t, exports::LSCHwBuzzer>("LSCHwBuzzer", "pattern", pattern);
}

extern "C" int32_t LSCHwLED(int32_t led) {
  return OneNumber<int32_t, exports::LSCHwLED>("LSCHwLED", "led", led);
}

extern "C" int32_t LSCHwVibrator(int32_t on) {
  return OneNumber<int32_t, exports::LSCHwVibrator>("LSCHwVibrator", "on", on);
}

extern "C" int32_t LSCHwWriteLog(uint32_t code, uint32_t arg1, uint32_t arg2, uint32_t arg3,
                                 uint32_t arg4, uint32_t arg5, uint32_t arg6, uint32_t arg7) {
  constexpr const char* kName = "LSCHwWriteLog";
  // All eight numbers are recorded, including those that a given code may not use.
  RecordBegin(kName, Number("code", code), Number("arg1", arg1), Number("arg2", arg2),
              Number("arg3", arg3), Number("arg4", arg4), Number("arg5", arg5),
              Number("arg6", arg6), Number("arg7", arg7));
  return RecordReturn(kName,
                      exports::LSCHwWriteLog(code, arg1, arg2, arg3, arg4, arg5, arg6, arg7));
}

extern "C" int32_t LSCHwReadLog(int32_t slot, uint32_t* word0, uint32_t* word1, uint32_t* word2,
                                uint32_t* word3, uint32_t* word4, uint32_t* word5, uint32_t* word6,
                                uint32_t* word7) {
  constexpr const char* kName = "LSCHwReadLog";
  RecordBegin(kName, Number("slot", slot));
  // The result is stored first, because the eight words may be read only once the body has
  // returned and reported success.
  const int32_t result =
      exports::LSCHwReadLog(slot, word0, word1, word2, word3, word4, word5, word6, word7);
  if (result != LscResultSuccess) return RecordReturn(kName, result);
  return RecordReturn(kName, result, Number("word0", *word0), Number("word1", *word1),
                      Number("word2", *word2), Number("word3", *word3), Number("word4", *word4),
                      Number("word5", *word5), Number("word6", *word6), Number("word7", *word7));
}

// ---- Serial port ----

extern "C" int32_t LSCHwSendReceiveCommandData(const uint8_t* command, int32_t length,
                                               uint8_t* reply, int32_t* reply_length) {
  constexpr const char* kName = "LSCHwSendReceiveCommandData";
  // A negative length must not reach the cast below: -1 would become 4294967295 bytes. Such a
  // call, or one with a null command, is recorded with no bytes, while "length" still shows the
  // number passed.
  const bool shown = command != nullptr && length >= 0;
  RecordBegin(
      kName, Number("length", length),
      Bytes("command", shown ? command : nullptr, shown ? static_cast<uint32_t>(length) : 0));
  // The body gets the caller's original arguments, not the screened ones, so refusing a bad call
  // remains its own task.
  const int32_t result = exports::LSCHwSendReceiveCommandData(command, length, reply, reply_length);
  // Past this check reply_length is dereferenced and cast to unsigned, so success has to mean a
  // valid pointer and a length that is not negative.
  if (result != LscResultSuccess) return RecordReturn(kName, result);
  return RecordReturn(kName, result, Number("reply_length", *reply_length),
                      Bytes("reply", reply, static_cast<uint32_t>(*reply_length)));
}

extern "C" int32_t LSCHwSetPortLog(int32_t mode) {
  return OneNumber<int32_t, exports::LSCHwSetPortLog>("LSCHwSetPortLog", "mode", mode);
}

extern "C" int32_t LSCHwGetPortLog(int32_t* mode) {
  // Records the mode that the body has just written, not the one last passed to LSCHwSetPortLog.
  return OneOutput<exports::LSCHwGetPortLog>("LSCHwGetPortLog", "mode", mode);
}

// ---- Settings and queries ----

extern "C" int32_t LSCHwSetSwing(int32_t mode, int32_t value1, int32_t value2, int32_t value3,
                                 int32_t value4) {
  constexpr const char* kName = "LSCHwSetSwing";
  // The values are recorded at their full 32 bits, although the body stores only the low 16 of
  // each.
  RecordBegin(kName, Number("mode", mode), Number("value1", value1), Number("value2", value2),
              Number("value3", value3), Number("value4", value4));
  return RecordReturn(kName, exports::LSCHwSetSwing(mode, value1, value2, value3, value4));
}

extern "C" int32_t LSCHwGetSwing(int32_t* mode, int32_t* value1, int32_t* value2, int32_t* value3,
                                 int32_t* value4) {
  constexpr const char* kName = "LSCHwGetSwing";
  // Ties the constant to the five outputs recorded below; a further swing value means changing
  // both.
  static_assert(kSwingWords == 5);
  RecordBegin(kName);
  const int32_t result = exports::LSCHwGetSwing(mode, value1, value2, value3, value4);
  // The outputs are read without a check of the result because the body fills all five on each
  // call. None of the pointers may be null, as the body writes through them too.
  return RecordReturn(kName, result, Number("mode", *mode), Number("value1", *value1),
                      Number("value2", *value2), Number("value3", *value3),
                      Number("value4", *value4));
}

extern "C" int32_t LSCHwGetModuleInfo(LscModuleInfo* info) {
  constexpr const char* kName = "LSCHwGetModuleInfo";
  RecordBegin(kName);
  const int32_t result = exports::LSCHwGetModuleInfo(info);
  // The body clears the field and copies at most 63 bytes into it, so the text ends within the
  // field.
  return RecordReturn(kName, result, Text("revision", info->Revision, sizeof info->Revision));
}

extern "C" int32_t LSCHwGetProductName(char* buffer) {
  constexpr const char* kName = "LSCHwGetProductName";
  RecordBegin(kName);
  const int32_t result = exports::LSCHwGetProductName(buffer);
  // The body copies the full LscProductNameSize bytes each time, so the buffer is filled whenever
  // this line is reached.
  return RecordReturn(kName, result, Text("name", buffer, LscProductNameSize));
}

extern "C" int32_t LSCHwGetSystemSettingsPath(VynWideChar* buffer) {
  constexpr const char* kName = "LSCHwGetSystemSettingsPath";
  RecordBegin(kName);
  const int32_t result = exports::LSCHwGetSystemSettingsPath(buffer);
  // Nine letters and the terminating zero, which the body writes on each call.
  return RecordReturn(kName, result, WideText("path", buffer, kSettingsPathUnits));
}

extern "C" int32_t LSCHwGetVirtualKey(uint32_t key, int32_t* virtual_key) {
  constexpr const char* kName = "LSCHwGetVirtualKey";
  RecordBegin(kName, Number("key", key));
  const int32_t result = exports::LSCHwGetVirtualKey(key, virtual_key);
  // For a key outside its table the body leaves virtual_key untouched, and reading it would record
  // the caller's old value as an output.
  if (result != LscResultSuccess) return RecordReturn(kName, result);
  return RecordReturn(kName, result, Number("virtual_key", *virtual_key));
}

extern "C" int32_t LSCHwGetPlatform(int32_t* platform) {
  return OneOutput<exports::LSCHwGetPlatform>("LSCHwGetPlatform", "platform", platform);
}

extern "C" int32_t LSCHwGetKeyQuickEventName(uint32_t keys, VynWideChar* buffer) {
  constexpr const char* kName = "LSCHwGetKeyQuickEventName";
  RecordBegin(kName, Number("keys", keys));
  const int32_t result = exports::LSCHwGetKeyQuickEventName(keys, buffer);
  // The body returns success whether or not it writes the name, so the result cannot tell and its
  // test is repeated here. Keys 0x103 give a name; 0x003 lacks 0x100 and gives none. The two tests
  // must stay the same.
  const bool written = (keys & kTriggerKeyBits) == kTriggerKeyBits;
  // A null pointer stands for a name that was not written, so the caller's untouched buffer is not
  // read.
  return RecordReturn(kName, result,
                      WideText("name", written ? buffer : nullptr, kKeyEventNameUnits));
}

extern "C" int32_t LSCHwGetNeedEarlyLed(int32_t* need) {
  return OneOutput<exports::LSCHwGetNeedEarlyLed>("LSCHwGetNeedEarlyLed", "need", need);
}
