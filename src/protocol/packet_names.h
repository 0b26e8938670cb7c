// Names for what crosses the engine's line: packets by opcode and by the side
// that sends them, the special commands the library gives a name, the escape
// commands and the single bytes of a firmware download. Every reader of the
// line calls a packet by the name given here: the vynhw tool's timeline and
// hex trace, and the protocol decoder for sigrok, whose name module the build
// writes from these tables (tools/sigrok/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn {

enum class LineSide : uint8_t { kHost, kEngine };

// The library takes a calibration result whatever its opcode; this is the
// one the simulated engine sends (sim/engine/calibration_mode.h), named so
// that a trace of it reads as what it is.
inline constexpr uint8_t kOpcodeCalibResult = 0xF1;

struct OpcodeName {
  uint8_t opcode;
  const char* from_host;    // nullptr: the host never sends it
  const char* from_engine;  // nullptr: the engine never sends it
};

struct ByteName {
  uint8_t value;
  const char* name;
};

// A command sent as raw bytes, not as a packet.
struct RawCommandName {
  const uint8_t* bytes;
  size_t size;
  const char* name;
};

const OpcodeName* OpcodeNames(size_t* count);
// Special commands (byte 5 0x4F) by their sub-command, byte 6.
const ByteName* SubCommandNames(size_t* count);
const RawCommandName* EscapeCommandNames(size_t* count);
// The single bytes of the block transfer: ACK, NAK, EOT.
const ByteName* ControlByteNames(size_t* count);

// The name of a packet with `opcode` sent by `side`, or nullptr.
const char* PacketName(uint8_t opcode, LineSide side);
// The name of a special command's sub-command, or nullptr.
const char* SubCommandName(uint8_t sub);
// The name of a single byte of the block transfer, or nullptr.
const char* ControlByteName(uint8_t value);

}  // namespace vyn
