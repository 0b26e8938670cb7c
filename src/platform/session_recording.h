// A session recorded to a file: the tap's events as text lines
// (session_text.h) in a buffer of fixed size, which a thread of its own
// writes out, so that no exchange waits for the disk. The driver's thread
// only formats into the buffer; the writer is woken when a call returns and
// when the buffer is half full. An event the full buffer cannot take is left
// out and counted ("lost N" stands in its place), except a call's begin and
// return, which happen between exchanges and wait for room instead (a
// firmware image is longer than the buffer). A failed write stops the
// recording, with one debugger line; the driver goes on.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace vyn::platform {

// Records the session of the backend whose diagnostics these are from now
// on to `path` (replacing the file, and a recording already running),
// beginning with its facts. False with `error` set when the file cannot be
// written. Not while another thread starts or stops one.
bool StartSessionRecording(const std::string& path, Diagnostics& backend, std::string* error);
// Ends the recording, writing out what it holds; nothing when none runs.
void StopSessionRecording();
// The same, only when the recording is that backend's (which is going).
void StopSessionRecordingOf(const Diagnostics& backend);
bool SessionRecording();

}  // namespace vyn::platform
