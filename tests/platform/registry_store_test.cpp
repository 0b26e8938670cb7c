// The registry both backends keep, loaded from the settings file: value
// types, keys, and the reads the driver makes of them.
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vyn::platform {
namespace {

constexpr const char* kSettings =
    "[registry]\n"
    "Drivers\\TALMO\\Laser\\PortLog = 2\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Wpc = 0x1F\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Command1 = \"C60400FF9C11\"\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Command2 = \"0600\"\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Command3 = C604\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Big = 4294967296\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Place = \"Z\xC3\xBCrich \xF0\x9F\x98\x80\"\n"
    // 0xFF cannot start a character; C0 AF is an overlong "/".
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Broken = \"a\xFF"
    "b\xC0\xAF"
    "c\"\n"
    "Drivers\\TALMO\\Laser\\DecodeOptions\\Max = 0xFFFFFFFF\n";

constexpr const char* kLaser = "Drivers\\TALMO\\Laser";
constexpr const char* kOptions = "Drivers\\TALMO\\Laser\\DecodeOptions";

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { registry_.Load(Settings::Parse(kSettings)); }
  RegistryStore registry_;

  // The value as a string read, or "<dword>" when it is a DWORD.
  std::u16string ReadString(const char* key, const char* name) {
    const Handle k = registry_.OpenKey(key);
    char16_t buffer[64] = {};
    const RegistryResult result = registry_.QueryString(k, name, buffer, sizeof buffer);
    registry_.CloseKey(k);
    return result == RegistryResult::kOk ? std::u16string(buffer) : u"<failed>";
  }
};

struct DwordCase {
  const char* key;
  const char* name;
  uint32_t value;
};

TEST_F(RegistryStoreTest, NumbersAreDwords) {
  const DwordCase cases[] = {
      {kLaser, "PortLog", 2},
      {kOptions, "Wpc", 0x1F},
      {kOptions, "Max", 0xFFFFFFFF},
      {kOptions, "wpc", 0x1F},  // names ignore case
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle key = registry_.OpenKey(c.key);
    ASSERT_NE(key, kNullHandle);
    uint32_t value = 0;
    EXPECT_EQ(registry_.QueryDword(key, c.name, &value), RegistryResult::kOk);
    EXPECT_EQ(value, c.value);
    registry_.CloseKey(key);
  }
}

struct StringCase {
  const char* name;
  std::u16string text;
};

TEST_F(RegistryStoreTest, QuotedValuesAndOtherTextAreStrings) {
  const StringCase cases[] = {
      {"Command1", u"C60400FF9C11"},
      {"Command2", u"0600"},   // quoted digits stay a string
      {"Command3", u"C604"},   // not a number, so a string without quotes too
      {"Big", u"4294967296"},  // beyond 32 bits
      {"Place", u"Z\u00FCrich \U0001F600"},
      {"Broken", u"a\uFFFDb\uFFFDc"},  // malformed UTF-8 becomes U+FFFD
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadString(kOptions, c.name), c.text);
  }
}

TEST_F(RegistryStoreTest, KeysExistAboveTheirValuesAndIgnoreCase) {
  for (const char* key : {"drivers\\talmo\\laser", "Drivers\\TALMO", "Drivers"}) {
    const Handle k = registry_.OpenKey(key);
    EXPECT_NE(k, kNullHandle) << key;
    registry_.CloseKey(k);
  }
  EXPECT_EQ(registry_.OpenKey("Drivers\\TALMO\\Other"), kNullHandle);
  EXPECT_EQ(registry_.OpenKey("Drivers\\TALMO\\Laser\\PortLog"), kNullHandle)
      << "a value is not a key";

  const Handle key = registry_.OpenKey(kLaser);
  uint32_t value = 7;
  EXPECT_EQ(registry_.QueryDword(key, "Missing", &value), RegistryResult::kNotFound);
  EXPECT_EQ(registry_.QueryDword(key, "Wpc", &value), RegistryResult::kNotFound)
      << "a value of a key below is not the key's";
  registry_.CloseKey(key);
  EXPECT_EQ(registry_.QueryDword(key, "PortLog", &value), RegistryResult::kNotFound)
      << "a closed key reads nothing";
  EXPECT_EQ(value, 7u);
}

// The driver asks for the type it wants and does not look at the stored one,
// as on the terminal: the bytes come back as they are.
TEST_F(RegistryStoreTest, AValueReadAsTheOtherTypeGivesItsBytes) {
  const Handle key = registry_.OpenKey(kOptions);
  uint32_t value = 0;
  EXPECT_EQ(registry_.QueryDword(key, "Command1", &value), RegistryResult::kMoreData);

  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(registry_.QueryString(key, "Command1", small, sizeof small), RegistryResult::kMoreData);
  EXPECT_EQ(small[0], u'x') << "a buffer too small is left untouched";

  char16_t buffer[8] = {};
  EXPECT_EQ(registry_.QueryString(key, "Wpc", buffer, sizeof buffer), RegistryResult::kOk);
  uint32_t raw = 0;
  std::memcpy(&raw, buffer, sizeof raw);
  EXPECT_EQ(raw, 0x1Fu);
  registry_.CloseKey(key);
}

}  // namespace
}  // namespace vyn::platform
