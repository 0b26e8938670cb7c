// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) end a command
// the way its own end does: the signal is only noted, the command's loops
// stop at their next turn, release the trigger, power the engine down and end
// the library's use (LSCHwDeinit), and the tool exits with 128 + the signal
// (130, 143, 129), saying "interrupted by SIGINT". The signal is also a stop
// request to the platform (platform/diagnostics.h): every serial exchange
// fails from then on, so the current call returns within moments, a
// bring-up's retries included; a firmware download, shielded, runs to its
// end first.
#pragma once

namespace vyn::cli {

void CatchStopSignals();
// The signal that asked the tool to stop, or 0.
int StopSignal();
inline bool Interrupted() { return StopSignal() != 0; }
// "SIGINT", "SIGTERM" or "SIGHUP"; "" before a stop signal came.
const char* StopSignalName();

// While set, a stop signal also writes "vynhw NAME: interrupted by SIGINT:
// TEXT" on standard error at once, from the signal handler: for work that
// runs to its end first. `name` and `text` must outlive the notice; nullptr
// clears it.
void SetStopNotice(const char* name, const char* text);

}  // namespace vyn::cli
