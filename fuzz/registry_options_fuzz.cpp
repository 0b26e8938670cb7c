// Registry options of any type and content: ParseHexCommand on its own, then
// the whole start-up with the options in the registry, a configuration and a
// read against the engine model. The command slots stay inside their 32
// bytes, and every export answers with a documented result.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"

namespace {

using vyn::kDecodeOptionsKey;
using vyn::kLaserKey;
using vyn::fuzz::Exact;

constexpr size_t kMostTextUnits = 48;  // past the 31 characters a slot reads
// 31 characters make 15 bytes, and the length byte counts itself.
constexpr uint8_t kLongestCommand = 16;

std::u16string AnyText(FuzzedDataProvider& input) {
  std::u16string text;
  const size_t units = input.ConsumeIntegralInRange<size_t>(0, kMostTextUnits);
  for (size_t i = 0; i < units && input.remaining_bytes() > 0; ++i) {
    // Mostly hexadecimal digits, so that commands reach the engine.
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    text.push_back(pick < 0xC0 ? u"0123456789ABCDEFabcdef"[pick % 22]
                               : static_cast<char16_t>(input.ConsumeIntegral<uint16_t>()));
  }
  return text;
}

// A registry value of either type under `name`, or none.
void PutValue(FuzzedDataProvider& input, vyn::sim::SimRegistry& registry, const char* key,
              const char* name) {
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      return;
    case 1:
      registry.SetDword(key, name, input.ConsumeIntegral<uint32_t>());
      return;
    default:
      registry.SetString(key, name, AnyText(input));
  }
}

void ParseOneCommand(FuzzedDataProvider& input) {
  const std::u16string text = AnyText(input);
  // The text as a caller's 64-byte registry buffer holds it: up to 31
  // characters and a zero, or 32 characters with none.
  Exact<char16_t> buffer(vyn::kCommandStringBytes / sizeof(char16_t), 0);
  const size_t units = std::min(text.size(), vyn::kCommandStringBytes / sizeof(char16_t));
  std::copy(text.begin(), text.begin() + static_cast<long>(units), buffer.get());
  Exact<uint8_t> slot(vyn::kCommandBytes);
  vyn::ParseHexCommand(slot.get(), buffer.get());
  FUZZ_CHECK(slot.get()[0] <= kLongestCommand && slot.get()[0] != 1, slot.get()[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ParseOneCommand(input);

  vyn::fuzz::FuzzTerminal fuzz_terminal;
  vyn::sim::SimRegistry& registry = fuzz_terminal.terminal().registry();
  PutValue(input, registry, kLaserKey, "PortLog");
  for (const char* name : {"Codabar", "Wpc", "Code93", "Code128", "WpcAddonMode", "CharComposeFix",
                           "SupplementalCheck", "Command1", "Command2", "Command3", "Command4"}) {
    PutValue(input, registry, kDecodeOptionsKey, name);
  }

  FUZZ_RESULT(LSCHwInit(), 0, LscResultNotMapped);
  for (const auto& slot : vyn::g_state.RegistryCommands) {
    FUZZ_CHECK(slot[0] <= kLongestCommand, slot[0]);
  }
  int32_t port_log = -1;
  FUZZ_RESULT(LSCHwGetPortLog(&port_log), 0);
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  vyn::fuzz::Configure(configuration);
  vyn::fuzz::Read();
  vyn::fuzz::CheckEventRing();
  FUZZ_CHECK(registry.open_keys() == 0, registry.open_keys());
  FUZZ_RESULT(LSCHwDeinit(), 0);
  return 0;
}
