// Writes the protocol decoder's name module (names.py) from the line's name
// table and the fixed packets of the library, so that the decoder and the
// library cannot drift apart. Run by the build: write_names FILE.
#include <cstdio>
#include <string>

#include "firmware/download_commands.h"
#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "protocol/packet_names.h"
#include "service/calibration.h"
#include "service/scan_test.h"

namespace {

std::string Quoted(const char* text) {
  return text == nullptr ? "None" : "'" + std::string(text) + "'";
}

std::string Bytes(const uint8_t* bytes, size_t size) {
  std::string text = "bytes.fromhex('";
  char hex[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += hex;
  }
  return text + "')";
}

template <size_t N>
std::string Bytes(const uint8_t (&bytes)[N]) {
  return Bytes(bytes, N);
}

void WriteByteNames(FILE* out, const char* table, const vyn::ByteName* names, size_t count) {
  std::fprintf(out, "%s = {\n", table);
  for (size_t i = 0; i < count; ++i) {
    std::fprintf(out, "    0x%02X: %s,\n", names[i].value, Quoted(names[i].name).c_str());
  }
  std::fputs("}\n\n", out);
}

void WriteNames(FILE* out) {
  std::fputs(
      "# The names and fixed bytes of the engine's line, written by the build from\n"
      "# src/protocol/packet_names.h (tools/sigrok/write_names.cpp): do not edit.\n\n",
      out);

  size_t count = 0;
  const vyn::OpcodeName* opcodes = vyn::OpcodeNames(&count);
  std::fputs("# opcode: (name sent by the host, name sent by the engine); None: never sent\n", out);
  std::fputs("OPCODES = {\n", out);
  for (size_t i = 0; i < count; ++i) {
    std::fprintf(out, "    0x%02X: (%s, %s),\n", opcodes[i].opcode,
                 Quoted(opcodes[i].from_host).c_str(), Quoted(opcodes[i].from_engine).c_str());
  }
  std::fputs("}\n\n", out);

  const vyn::ByteName* subs = vyn::SubCommandNames(&count);
  WriteByteNames(out, "SUB_COMMANDS", subs, count);
  const vyn::ByteName* controls = vyn::ControlByteNames(&count);
  WriteByteNames(out, "CONTROL_BYTES", controls, count);

  const vyn::RawCommandName* escapes = vyn::EscapeCommandNames(&count);
  std::fputs("ESCAPE_COMMANDS = (\n", out);
  for (size_t i = 0; i < count; ++i) {
    std::fprintf(out, "    (%s, %s),\n", Bytes(escapes[i].bytes, escapes[i].size).c_str(),
                 Quoted(escapes[i].name).c_str());
  }
  std::fputs(")\n\n", out);

  struct Number {
    const char* name;
    unsigned value;
    const char* format;
  };
  constexpr char kByte[] = "%s = 0x%02X\n";
  constexpr char kCount[] = "%s = %u\n";
  const Number numbers[] = {
      {"OPCODE_PARAMETER_SEND", vyn::kOpcodeParameterSend, kByte},
      {"OPCODE_ACK", vyn::kOpcodeAck, kByte},
      {"OPCODE_REVISION", vyn::kOpcodeRevisionRequest, kByte},
      {"OPCODE_DECODE_DATA", vyn::kOpcodeDecodeData, kByte},
      {"OPCODE_CALIBRATION_RESULT", vyn::kOpcodeCalibResult, kByte},
      {"SPECIAL_MARK", vyn::kSpecialCommandMark, kByte},
      {"SOH", vyn::kSoh, kByte},
      {"CHECKSUM_BYTES", vyn::kChecksumBytes, kCount},
      {"SPECIAL_MARK_AT", vyn::kSpecialMarkOffset, kCount},
      {"SUB_COMMAND_AT", vyn::kSubCommandOffset, kCount},
      {"DECODE_TAIL_BYTES", vyn::kDecodeTailBytes, kCount},
      {"BLOCK_HEADER_BYTES", vyn::kBlockHeaderBytes, kCount},
      {"BLOCK_DATA_BYTES", vyn::kBlockDataBytes, kCount},
      {"BLOCK_BYTES", vyn::kBlockBytes, kCount},
  };
  for (const Number& number : numbers) std::fprintf(out, number.format, number.name, number.value);
  std::fputs(
      "\n# Fixed packets as the library holds them: the acknowledgements and the\n"
      "# invalid interrupt with their checksum, the commands without it.\n",
      out);
  const std::pair<const char*, std::string> packets[] = {
      {"MDL_ACK", Bytes(vyn::MdlAck)},
      {"HOST_ACK", Bytes(vyn::HostAck)},
      {"INVALID_INTERRUPT", Bytes(vyn::InvalidIntrPacket)},
      {"BAUDRATE_COMMAND", Bytes(vyn::BaudrateCommand)},
      {"SCAN_TEST_FORMAT", Bytes(vyn::ScanTestFormatPacket)},
      {"SCAN_TEST_RESTORE", Bytes(vyn::ScanTestRestorePacket)},
  };
  for (const auto& [name, bytes] : packets) std::fprintf(out, "%s = %s\n", name, bytes.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_names FILE\n", stderr);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  WriteNames(out);
  return std::fclose(out) == 0 ? 0 : 1;
}
