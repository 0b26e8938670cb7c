// The session file's reader: it reads back every event the recording
// writes, and refuses a file that is cut short or garbled, naming the file
// and the line.
#include "platform/session_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/session_text.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;

// Parsed puts this head before each body. The comment line is skipped, and the three lines at time
// 0.000 are facts about the session, not events. The port has a space in its name, so it comes
// back whole only if the quotes are honoured.
constexpr const char* kHead =
    "# a comment\n0.000 format 1\n0.000 library 1.0.0\n0.000 port \"/dev/a b\"\n";

// EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions need a function returning
// void. After a failed parse the caller still gets a session, so it must check sizes before it
// indexes.
platform::RecordedSession Parsed(const std::string& body) {
  platform::RecordedSession session;
  std::string error;
  EXPECT_TRUE(platform::ParseSession(std::string(kHead) + body, "s.session", &session, &error))
      << error;
  return session;
}

TEST(SessionFileTest, ReadsBackWhatTheRecordingWrites) {
  // Two events share this array: the image value takes its first two bytes and the rx event its
  // first three.
  const uint8_t bytes[] = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
  // The quote and the control byte 0x1D are there to force both kinds of escape in the written
  // text.
  const uint8_t data[] = {'*', 'A', '"', 0x1D, '*'};
  const platform::CallValue outputs[] = {
      {"length", platform::CallValueKind::kInteger, -5, nullptr, 0},
      {"data", platform::CallValueKind::kByteText, 0, data, sizeof data},
      {"image", platform::CallValueKind::kBytes, 0, bytes, 2},
  };
  const platform::CallRecord returned = {"LSCHwGetDecodeResult", platform::CallPhase::kReturn, 106,
                                         outputs, 3};
  platform::StringOut text;
  platform::SessionEvent event;
  event.kind = platform::SessionEventKind::kReturn;
  event.time_ns = 1'234'567;
  event.call = &returned;
  platform::WriteSessionLine(event, 0, text);
  // Cleared so that no field of the return event, its call pointer above all, carries over into
  // the read.
  event = {};
  event.kind = platform::SessionEventKind::kRx;
  event.time_ns = 2'000'001;
  event.baud = 115200;
  event.bytes = bytes;
  event.count = 3;
  event.asked = 6;
  event.waited_ns = 1'500;
  platform::WriteSessionLine(event, 0, text);
  event.count = 0;  // a read that waited for nothing
  event.asked = 1;
  event.waited_ns = 32'000'000;
  platform::WriteSessionLine(event, 0, text);
  // Clearing the event also sets its time back to zero, which is why the register line starts with
  // 0.000.
  event = {};
  event.kind = platform::SessionEventKind::kRegister;
  // Base and offset together are written as the register's name. The value has only bit 19 set,
  // and that bit is written as the line name "trigger".
  event.base = 0x48055000;
  event.offset = 0x190;
  event.width = 32;
  event.value = 0x00080000;
  platform::WriteSessionLine(event, 0, text);
  // Times go in as nanoseconds and come out as microseconds with three decimals: 1'234'567 becomes
  // 1234.567, and the wait of 32'000'000 becomes 32000.000.
  EXPECT_EQ(text.text(),
            "1234.567 return LSCHwGetDecodeResult 106 length=-5 data=\"*A\\\"\\x1D*\" "
            "image=hex:04A3\n"
            "2000.001 rx 115200 04 A3 04 of 6 after 1.500\n"
            "2000.001 rx 115200 of 1 after 32000.000\n"
            "0.000 reg gpio_control.CLEARDATAOUT=0x00080000 trigger\n");

  const platform::RecordedSession session = Parsed(text.text());
  EXPECT_EQ(session.Fact("port"), "/dev/a b");
  // Four events, although the file has seven timed lines: the head's three are kept as facts. The
  // assertion is fatal because the lines below index the vector.
  ASSERT_EQ(session.events.size(), 4u);
  const platform::RecordedEvent& call = session.events[0];
  EXPECT_EQ(call.time_ns, 1'234'567u);
  EXPECT_EQ(call.result, 106);
  ASSERT_EQ(call.values.size(), 3u);
  EXPECT_EQ(call.values[0].number, -5);
  EXPECT_EQ(call.values[1].bytes, std::string("*A\"\x1D*"));
  EXPECT_EQ(call.values[2].bytes, std::string("\x04\xA3"));
  // The values are also kept as they were written, with the escapes and the leading space.
  EXPECT_EQ(call.values_text, " length=-5 data=\"*A\\\"\\x1D*\" image=hex:04A3");
  const platform::RecordedEvent& read = session.events[1];
  EXPECT_EQ(read.baud, 115200u);
  EXPECT_EQ(read.bytes, (std::vector<uint8_t>{0x04, 0xA3, 0x04}));
  EXPECT_EQ(read.asked, 6u);
  EXPECT_EQ(read.waited_ns, 1'500u);
  EXPECT_TRUE(session.events[2].bytes.empty());
  EXPECT_EQ(session.events[2].asked, 1u);
  EXPECT_EQ(session.events[2].waited_ns, 32'000'000u);
  // A register line is split in two: name and value stay together as text, and the word behind
  // them goes to lines.
  EXPECT_EQ(session.events[3].text, "gpio_control.CLEARDATAOUT=0x00080000");
  EXPECT_EQ(session.events[3].lines, "trigger");
}

// One malformed file. CaseName turns `what` into the test's name, so two rows must not differ only
// in spaces or punctuation.
struct BadSession {
  const char* what;
  const char* text;
  const char* error;  // what the message holds
};

const BadSession kBadSessions[] = {
    {"cut short", "0.000 format 1\n5.000 tx 9600 04 A3", "s.session:2: the line is cut short"},
    {"not a session", "# nothing\nhello world\n",
     "s.session:2: the time is not microseconds with three decimals"},
    {"no format", "0.000 library 1.0.0\n", "s.session:1: not a session file"},
    {"another format", "0.000 format 7\n", "s.session:1: format 7 is not one this version reads"},
    {"an unknown event", "0.000 format 1\n1.000 fly away\n", "s.session:2: unknown event 'fly'"},
    {"a garbled byte", "0.000 format 1\n1.000 tx 9600 04 G3\n",
     "s.session:2: a byte is not two hexadecimal digits"},
    {"an open quote", "0.000 format 1\n1.000 call X text=\"abc\n",
     "s.session:2: quoted text without its end"},
    {"a value without a name", "0.000 format 1\n1.000 call X 5\n",
     "s.session:2: expected name=value"},
    {"a result that is no number", "0.000 format 1\n1.000 return X zero\n",
     "s.session:2: the result is not a number"},
    {"extra fields", "0.000 format 1\n1.000 rts on off\n",
     "s.session:2: more fields than the event has"},
    {"bytes without their count", "0.000 format 1\n1.000 rx 9600\n",
     "s.session:2: no bytes and no 'of'"},
    {"no events", "# only a comment\n", "not a session file: no events"},
};

class BadSessionTest : public ::testing::TestWithParam<BadSession> {};

TEST_P(BadSessionTest, IsRefusedWithItsFileAndLine) {
  platform::RecordedSession session;
  std::string error;
  EXPECT_FALSE(platform::ParseSession(GetParam().text, "s.session", &session, &error));
  EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// gtest takes only letters, digits and underscores in a parameterised test's name, so "cut short"
// becomes "cut_short".
std::string CaseName(const ::testing::TestParamInfo<BadSession>& row) {
  std::string name = row.param.what;
  // The cast matters: isalnum is undefined for a negative char.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSessionTest, ::testing::ValuesIn(kBadSessions), CaseName);

}  // namespace
}  // namespace vyn::test
