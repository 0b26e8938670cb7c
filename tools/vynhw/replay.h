// A recorded session replayed on the simulated terminal (docs/sessions.md):
// the session's exports are called again, in order, against a peer on the
// line that answers from the session (sim/session_peer.h), and what the
// driver does now is held against what it did then.
//
// Timing: every engine-side event of the session (bytes the driver read, CTS
// as it read it) is timed from the last thing the driver did before it
// there: its last write, a change of the engine's lines (power, trigger), an
// RTS change (for CTS), the start of the export call that read it, or the
// port's receive buffer emptied (a purge, the port opened), which bytes read
// after it must follow; bytes that answer no act in the call that read them
// (a barcode after the trigger pull) are timed from that read's start,
// within its time-out (a loaded host lets a read run late). In
// the replay it comes the same time after the driver's own matching act, not
// at its time on the session's clock, so a driver that has become faster or
// slower still meets its answers. Bytes arrive just when their read returned
// in the session (a read that came back short, its interval time-out
// before); a CTS value the driver read at once after raising RTS is there at
// once, and a change comes just after the last read that saw the old value.
// Between two calls the caller's own pause of the session passes.
//
// Held against the session, each in the order of its kind: every packet the
// driver writes (its bytes and speed), every register write, every RTS
// change, and every export's result and outputs (not the event ring's words,
// which the session found in shared RAM). The first difference ends
// the replay: the export under way is broken off (a stop request) and no
// further call is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/session_file.h"

namespace vyn::cli {

struct ReplayedCall {
  int number = 0;  // 1 for the session's first call
  int line = 0;    // its call line in the session file
  std::string name;
  bool recorded_return = false;  // the session has its return
  std::string recorded;          // for people: "0 (Code 39, `*ABC1*`)"
  bool replayed = false;         // it was called and returned
  std::string replay;
  bool matched = false;
};

struct ReplayDivergence {
  bool found = false;
  std::string what;     // "call", "packet", "register write", "RTS change"
  std::string message;  // "call 14 LSCHwGetDecodeResult: recorded 0 (...), replayed 106"
  int line = 0;         // the session's line it departs from (0: none)
};

struct ReplayReport {
  std::vector<ReplayedCall> calls;
  ReplayDivergence divergence;
  uint32_t packets = 0;  // packets from the driver held against the session
  uint64_t wire_ns = 0;  // simulated time the replay took
};

struct ReplayOptions {
  std::string trace_file;   // a line trace of the replay, when not empty
  std::string record_file;  // the replay recorded as a session, when not empty
  bool echo_debug = false;  // the library's debugger lines on standard error
};

// Whether every call of the session is one the replay can make; false with
// `error` set ("FILE:LINE: ...").
bool CheckReplayable(const platform::RecordedSession& session, std::string* error);

// Replays the session on a simulated terminal of its own, which is the
// process's platform while it runs. False with `error` set when the trace or
// the recording cannot be written.
bool Replay(const platform::RecordedSession& session, const ReplayOptions& options,
            ReplayReport* report, std::string* error);

}  // namespace vyn::cli
