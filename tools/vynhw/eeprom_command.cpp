// vynhw eeprom: start the library and read the EEPROM-held swing parameters
// and model flag.
#include <cstdio>
#include <string>
#include <vector>

#include "VynHw.h"
#include "command_end.h"
#include "commands.h"
#include "json.h"
#include "session.h"

namespace vyn::cli {
namespace {

constexpr size_t kBytesPerLine = 16;
constexpr size_t kBytesPerWord = 4;

std::vector<OptionSpec> EepromOptions() {
  // The session's options are part of this table because Session::Open reads from the arguments
  // parsed with it.
  std::vector<OptionSpec> options = SessionOptions();
  options.push_back({"json", false, "           one JSON object instead of text"});
  options.push_back({"help", false, "           this text"});
  return options;
}

std::string EepromUsage() {
  return "usage: vynhw eeprom [options]\n\n"
         "Starts the library (LSCHwInit), reads the swing parameter block\n"
         "(LSCHwGetEepromSwingParam) and checks the model flag (LSCHwCheckEepromModel).\n"
         "Exit status 0 when the swing block was read, 1 when it was not.\n\n" +
         HelpFooter(EepromOptions());
}

// Word `k` of the block, little-endian, as the event log shows it.
uint32_t Word(const uint8_t* block, size_t k) {
  // The caller keeps k below the block size divided by four. The bytes 78 56 34 12 give
  // 0x12345678. Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or
  // more would not fit a signed int after moving up 24 bits.
  const uint8_t* b = block + k * kBytesPerWord;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

int EepromCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, EepromOptions());
  if (!arguments.ok()) return UsageError("eeprom", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(EepromUsage().c_str(), stdout);
    return 0;
  }
  std::string error;
  std::unique_ptr<Session> session = Session::Open(arguments, "", &error);
  if (!session) {
    std::fprintf(stderr, "vynhw eeprom: %s", error.c_str());
    return kExitUsage;
  }

  const int32_t init_result = session->Init();
  uint8_t block[LscEepromSwingParamSize] = {};
  const int32_t swing_result = LSCHwGetEepromSwingParam(block);
  const int32_t model_result = LSCHwCheckEepromModel();
  const bool read = swing_result == LscResultSuccess;
  const int status = EndStatus(read ? kExitOk : kExitFailed);

  if (arguments.Flag("json")) {
    std::vector<std::string> bytes;
    std::vector<std::string> words;
    for (size_t i = 0; i < sizeof block && read; ++i) bytes.push_back(std::to_string(block[i]));
    for (size_t k = 0; k < sizeof block / kBytesPerWord && read; ++k) {
      words.push_back(std::to_string(Word(block, k)));
    }
    JsonObject object;
    object.Add("init_result", int64_t{init_result})
        .Add("engine", session->description())
        .Add("swing_result", int64_t{swing_result})
        .AddRaw("swing_bytes", JsonArray(bytes))
        .AddRaw("swing_words", JsonArray(words))
        .Add("model_result", int64_t{model_result})
        .Add("model_flag_set", model_result == LscResultSuccess);
    std::puts(AddEnd(object, status).str().c_str());
  } else {
    std::printf("engine:                   %s\n", session->description().c_str());
    std::printf("LSCHwInit:                %d\n", init_result);
    std::printf("LSCHwGetEepromSwingParam: %d (%s)\n", swing_result,
                read ? "read" : "not available");
    for (size_t line = 0; line < sizeof block && read; line += kBytesPerLine) {
      std::printf("  %02zu:", line);
      for (size_t i = line; i < line + kBytesPerLine; ++i) std::printf(" %02X", block[i]);
      std::printf("\n");
    }
    std::printf("LSCHwCheckEepromModel:    %d (%s)\n", model_result,
                model_result == LscResultSuccess ? "model flag set" : "not set, or not readable");
  }
  LSCHwDeinit();
  ReportEnd("eeprom", status,
            "the swing parameters could not be read (LSCHwGetEepromSwingParam returned " +
                std::to_string(swing_result) + ")");
  return status;
}

}  // namespace vyn::cli
