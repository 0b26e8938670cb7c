// The EEPROM library loaded for real: a small shared object built with the
// tests, named by the settings, loaded, looked up and called.
#include "platform/host/libraries.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/last_error.h"

namespace vyn::platform::host {
namespace {

Settings WithLibrary(const std::string& path) {
  return Settings::Parse("[host]\neeprom.library = " + path + "\n");
}

TEST(HostLibraries, TheEepromLibraryLoadsAndItsEntryPointReads) {
  const Settings settings = WithLibrary(VYNHW_TEST_EEPROM_LIBRARY);
  HostLibraries libraries(settings);
  // The caller asks by the library's fixed name, and the settings supply the path of the file that
  // is really loaded.
  const Handle library = libraries.Load("eeprom.dll");
  ASSERT_NE(library, kNullHandle);

  auto read = reinterpret_cast<EepromReadFunction>(libraries.GetProcAddress(library, "E2pRead"));
  ASSERT_NE(read, nullptr);
  uint8_t block[64] = {};
  // The block ends at 54 + 64 = 118, inside the stub's 128 bytes, and starts at an offset other
  // than zero so that an ignored offset would show.
  ASSERT_EQ(read(54, 0, block, sizeof block), 0);
  for (uint32_t i = 0; i < sizeof block; ++i) {
    ASSERT_EQ(block[i], static_cast<uint8_t>((54 + i) ^ 0x5A)) << i;
  }
  uint8_t flag[4] = {};
  // Offset 200 lies past the stub's 128 bytes, so it answers 5, and that value must arrive
  // unchanged.
  EXPECT_EQ(read(200, 0, flag, sizeof flag), 5) << "the library's own failures come through";

  EXPECT_EQ(libraries.GetProcAddress(library, "E2pWrite"), nullptr);
  EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
  EXPECT_TRUE(libraries.Free(library));
  EXPECT_FALSE(libraries.Free(library)) << "freed once per load";
  // After the one Free the handle is dead: a lookup gives null. The pointer got earlier must not
  // be called from here on.
  EXPECT_EQ(libraries.GetProcAddress(library, "E2pRead"), nullptr);
}

TEST(HostLibraries, WithoutALoadableLibraryLoadFails) {
  // Default settings name no library, which is reported as ENOENT before any file is tried.
  const Settings none;
  HostLibraries unset(none);
  EXPECT_EQ(unset.Load("eeprom.dll"), kNullHandle);
  EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));

  const Settings missing = WithLibrary("/nonexistent/libeeprom.so");
  HostLibraries broken(missing);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(broken.Load("eeprom.dll"), kNullHandle);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("/nonexistent/libeeprom.so"),
            std::string::npos)
      << "the reason is printed";

  const Settings settings = WithLibrary(VYNHW_TEST_EEPROM_LIBRARY);
  HostLibraries libraries(settings);
  // The path here is a good one, so the refusal rests on the requested name alone.
  EXPECT_EQ(libraries.Load("other.dll"), kNullHandle) << "only the libraries the host knows";
}

}  // namespace
}  // namespace vyn::platform::host
