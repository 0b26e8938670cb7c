// The exports a replay can call, by name: each takes the arguments its call
// line recorded (with buffers of its own for the outputs, which the session
// recording of the replay reports, as it did in the session), and says for
// people what a return means ("0 (Code 39, `*ABC1*`)").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/session_file.h"

namespace vyn::cli {

// Whether `name` is an export the replay calls.
bool ReplayableExport(const std::string& name);

// Whether the replay holds the export's outputs against the session's, not
// only its result. The event ring's words are not: the ring outlives the
// session in shared RAM, and other programs write it.
bool OutputsCompared(const std::string& name);

// Calls the export of a recorded call line with its arguments; the result.
int32_t CallRecordedExport(const platform::RecordedEvent& call);

// A return for people: the result, and what it delivered where that says
// more than the number ("0 (Code 39, `*ABC1*`)", "0 (revision `Ver. TM06J03m`)";
// other outputs as the line has them). `arguments` are the call's.
std::string DescribeReturn(const std::string& name, int32_t result,
                           const std::vector<platform::RecordedValue>& outputs,
                           const std::vector<platform::RecordedValue>& arguments);

}  // namespace vyn::cli
