/*
 * Holds constant tables of names for opcodes, sub-commands, escape commands and control bytes, and
 * offers each in two ways: whole, as a pointer and a count, or as a lookup of one value. Lookups
 * scan in table order and return nullptr for a value without a name, so callers must check before
 * printing.
 */
#include "protocol/packet_names.h"

#include <iterator>

#include "firmware/download_commands.h"
#include "protocol/packet.h"
#include "service/calibration.h"
#include "service/focus.h"
#include "service/scan_test.h"

namespace vyn {

namespace {

// The refusal is what the simulated engine sends in place of an
// acknowledgement it withholds (sim/engine/engine_scenario.h).
constexpr uint8_t kOpcodeRefusal = 0xD1;

// A nullptr name marks a direction in which the packet is not named.
constexpr OpcodeName kOpcodes[] = {
    {kOpcodeParameterSend, "parameter send", nullptr},
    {kOpcodeAck, "acknowledgement", "acknowledgement"},
    {kOpcodeRefusal, nullptr, "refusal"},
    {kOpcodeRevisionRequest, "revision request", "revision"},
    {kOpcodeDecodeData, nullptr, "decode data"},
    {kOpcodeCalibResult, nullptr, "calibration result"},
};

// Values come from byte 6 of the packets where one exists, so 0xF3 here is "focus move", although
// as an opcode 0xF3 is decode data.
constexpr ByteName kSubCommands[] = {
    {ScanTestSelectPacket[kSubCommandOffset], "scan test"},
    {kCalibrationSubCommand, "calibration mode"},
    {FocusMovePrefix[kSubCommandOffset], "focus move"},
    {kFocusPositionSubCommand, "focus position"},
};

constexpr RawCommandName kEscapes[] = {
    {kFirstPrepareCommand, sizeof kFirstPrepareCommand, "first preparation command"},
    {kSecondPrepareCommand, sizeof kSecondPrepareCommand, "second preparation command"},
    {kTransferCommand, sizeof kTransferCommand, "transfer command"},
    {kSModeCommand, sizeof kSModeCommand, "s-mode command"},
};

constexpr ByteName kControlBytes[] = {{kAck, "ACK"}, {kNak, "NAK"}, {kEot, "EOT"}};

// N is deduced from the array itself, so a new table row changes the reported count without
// further edits.
template <typename T, size_t N>
const T* Table(const T (&table)[N], size_t* count) {
  *count = N;
  return table;
}

const char* Find(const ByteName* names, size_t count, uint8_t value) {
  for (size_t i = 0; i < count; ++i) {
    if (names[i].value == value) return names[i].name;
  }
  return nullptr;
}

}  // namespace

const OpcodeName* OpcodeNames(size_t* count) { return Table(kOpcodes, count); }
const ByteName* SubCommandNames(size_t* count) { return Table(kSubCommands, count); }
const RawCommandName* EscapeCommandNames(size_t* count) { return Table(kEscapes, count); }
const ByteName* ControlByteNames(size_t* count) { return Table(kControlBytes, count); }

// The side matters: 0xA3 is "revision request" from the host but "revision" from the engine.
// nullptr means either an unlisted opcode or one unnamed for that side, such as 0xD1 from the
// host.
const char* PacketName(uint8_t opcode, LineSide side) {
  for (const OpcodeName& named : kOpcodes) {
    if (named.opcode == opcode)
      return side == LineSide::kHost ? named.from_host : named.from_engine;
  }
  return nullptr;
}

const char* SubCommandName(uint8_t sub) { return Find(kSubCommands, std::size(kSubCommands), sub); }

const char* ControlByteName(uint8_t value) {
  return Find(kControlBytes, std::size(kControlBytes), value);
}

}  // namespace vyn
