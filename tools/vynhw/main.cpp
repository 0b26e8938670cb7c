// vynhw: the library's command-line face. It calls the exports exactly as a
// reader library would, on the simulated terminal unless told otherwise.
#include <cstdio>
#include <cstring>
#include <string>

#include "VynHw.h"

namespace {

constexpr const char* kUsage =
    "usage: vynhw <command> [options]\n"
    "\n"
    "commands:\n"
    "  info      what the library reports about the terminal\n"
    "  help      this text\n";

std::string Narrow(const VynWideChar* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

int Info() {
  char product[LscProductNameSize] = {};
  LSCHwGetProductName(product);
  int32_t platform = 0;
  LSCHwGetPlatform(&platform);
  VynWideChar settings_path[16] = {};
  LSCHwGetSystemSettingsPath(settings_path);
  VynWideChar event_name[32] = {};
  LSCHwGetKeyQuickEventName(0x103, event_name);

  std::printf("product name:      %s\n", product);
  std::printf("platform:          %d\n", platform);
  std::printf("settings path:     %s\n", Narrow(settings_path).c_str());
  std::printf("trigger key event: %s\n", Narrow(event_name).c_str());
  std::printf("virtual keys:\n");
  for (uint32_t bit = 1; bit <= 0x100; bit <<= 1) {
    int32_t key = 0;
    if (LSCHwGetVirtualKey(bit, &key) == LscResultSuccess) {
      std::printf("  key bit 0x%03X -> virtual key 0x%02X\n", bit, key);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 ||
      std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "info") == 0) return Info();
  std::fprintf(stderr, "vynhw: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
