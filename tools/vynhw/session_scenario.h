// From a session to a scenario (docs/scenario.md): the engine the session
// shows, as a scenario file a user can edit into a test of their own. It
// says the engine's revision and speeds, its latencies as measured, the
// barcodes it sent (code type, data and tail) in order, and the faults seen
// (a packet not answered, a reply with a bad checksum, a refused parameter
// send, a block answered NAK, a read without an answer, an acknowledgement
// that found no CTS), each in its order, with a comment naming the session's
// line.
#pragma once

#include <string>

#include "platform/session_file.h"

namespace vyn::cli {

std::string SessionScenario(const platform::RecordedSession& session);

// Writes it to `path`; false with `error` set when it cannot.
bool WriteSessionScenario(const platform::RecordedSession& session, const std::string& path,
                          std::string* error);

}  // namespace vyn::cli
