// The session file's reader on any text: true exactly when no error was
// reported, the error naming a line of the text; a session it takes and a
// replay can make is replayed on the simulated terminal, which ends with a
// report of at most the session's calls and names any divergence it found.
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/check.h"
#include "platform/session_file.h"
#include "replay.h"

namespace {

// Enough calls for a bring-up, a read and a download; longer sessions say
// no more about the reader and cost the fuzzer its speed.
constexpr size_t kMostReplayedEvents = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vyn::platform::RecordedSession session;
  std::string error;
  const bool ok = vyn::platform::ParseSession(text, "fuzz.session", &session, &error);
  FUZZ_CHECK(ok == error.empty(), error.size());
  if (!ok) {
    vyn::fuzz::CheckErrorsNameLines({error}, "fuzz.session:", text);
    return 0;
  }
  if (session.events.size() > kMostReplayedEvents || !vyn::cli::CheckReplayable(session, &error)) {
    return 0;
  }
  vyn::cli::ReplayReport report;
  FUZZ_CHECK(vyn::cli::Replay(session, {}, &report, &error), error.size());
  size_t calls = 0;
  for (const auto& event : session.events)
    calls += event.kind == vyn::platform::SessionEventKind::kCall;
  FUZZ_CHECK(report.calls.size() <= calls, report.calls.size());
  FUZZ_CHECK(!report.divergence.found || !report.divergence.message.empty(), 0);
  return 0;
}
