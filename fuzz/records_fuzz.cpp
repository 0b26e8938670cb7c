// Any configuration and customize record, read-twice mode and decode
// options, followed by reads of any barcodes the engine model sends: every
// export answers with a documented result, and a delivered barcode fits the
// caller's buffer and carries a caller symbology code.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"
#include "interface/registry_options.h"

namespace {

constexpr size_t kMostBarcodes = 4;

// The default record with the input's bytes laid over it by exclusive or:
// an input of zeros is the default, which the engine takes.
LscConfiguration AnyConfiguration(FuzzedDataProvider& input) {
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  const std::vector<uint8_t> changes = input.ConsumeBytes<uint8_t>(sizeof configuration);
  auto* bytes = reinterpret_cast<uint8_t*>(&configuration);
  for (size_t i = 0; i < changes.size(); ++i) bytes[i] ^= changes[i];
  return configuration;
}

// Only three fields of the record are read; the rest stays a pattern.
LscCustomize AnyCustomize(FuzzedDataProvider& input) {
  LscCustomize customize;
  std::memset(&customize, 0xA5, sizeof customize);
  customize.CustomSelect = input.ConsumeIntegral<uint32_t>();
  for (uint16_t& bits : customize.CustomBits) bits = input.ConsumeIntegral<uint16_t>();
  customize.CustomFlag = input.ConsumeIntegral<uint16_t>();
  return customize;
}

vyn::sim::Scenario AnyBarcodes(FuzzedDataProvider& input) {
  vyn::sim::Scenario scenario;
  const size_t count = input.ConsumeIntegralInRange<size_t>(1, kMostBarcodes);
  for (size_t i = 0; i < count; ++i) {
    vyn::engine::Barcode barcode;
    barcode.code_type = input.ConsumeIntegral<uint8_t>();
    barcode.data = input.ConsumeRandomLengthString(vyn::engine::kLongestBarcodeData);
    for (uint8_t& byte : barcode.tail) byte = input.ConsumeIntegral<uint8_t>();
    scenario.engine.barcodes.push_back(barcode);
  }
  return scenario;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const LscCustomize customize = AnyCustomize(input);
  const int32_t read_twice = input.ConsumeIntegral<int32_t>();
  uint32_t options[6];
  for (uint32_t& option : options) option = input.ConsumeIntegralInRange<uint32_t>(0, 7);
  const vyn::sim::Scenario scenario = AnyBarcodes(input);
  const LscConfiguration configuration = AnyConfiguration(input);

  vyn::fuzz::FuzzTerminal fuzz_terminal(scenario);
  vyn::sim::SimRegistry& registry = fuzz_terminal.terminal().registry();
  const char* names[] = {"Codabar", "Wpc", "Code93", "Code128", "WpcAddonMode", "CharComposeFix"};
  for (size_t i = 0; i < std::size(names); ++i) {
    registry.SetDword(vyn::kDecodeOptionsKey, names[i], options[i]);
  }

  FUZZ_RESULT(LSCHwInit(), 0);
  vyn::fuzz::Customize(customize);
  vyn::fuzz::Configure(configuration);
  FUZZ_RESULT(LSCHwSetReadTwiceMode(read_twice), 0, LscResultCommFailed);
  for (size_t i = 0; i < scenario.engine.barcodes.size(); ++i) vyn::fuzz::Read();
  vyn::fuzz::CheckEventRing();
  return 0;
}
