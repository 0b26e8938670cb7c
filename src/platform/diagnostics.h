// The diagnostics face: what a program beside the driver (vynhw, a test, a
// reader program that wants to know more) asks of the platform, on whichever
// backend is installed, without naming a backend's classes. Failure notes
// come from the backend (platform.h, Diagnostics); the stop request and the
// session recording act in the wrappers of os.h, as injected faults do, so
// every backend has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_facts.h"
#include "platform/failure_note.h"

namespace vyn::platform {

// The installed backend's notes of what failed, oldest first (empty on a
// backend that knows no more than the driver's results).
std::vector<FailureNote> FailureNotes();
void ClearFailureNotes();

// Records the session from now on to `path` (docs/sessions.md): every
// export called, every byte and line change, the register writes, with their
// times on the installed backend's clock. Replaces a recording already
// running. False with `error` set when the file cannot be written.
bool StartRecording(const std::string& path, std::string* error);
// Ends it, with everything written out.
void StopRecording();

// What the installed backend finds out about a serial device without opening
// it (device_facts.h), and who drives the terminal whose windows live in a
// folder (empty: nobody, or it cannot be told).
DeviceFacts LookAtDevice(const std::string& path);
std::string TerminalHolder(const std::string& folder);

// The driver's serial ports as the wrappers of os.h saw them, on every
// backend: how many are open now (an engine whose bring-up failed has its
// port closed), and how many opens succeeded since the process began.
uint32_t SerialPortsOpen();
uint32_t SerialPortsOpened();

// Asks the driver to stop talking to the engine: from now on every serial
// exchange fails at once (opening the port, an RTS change, a read, a write)
// and CTS reads as on, so that whatever the driver is doing, a bring-up's
// retries included, it returns within moments and the program can release
// the trigger and power the engine down. A sleep that the backend's clock
// cannot move across (a simulated clock at the end of its time) counts as
// taken from then on, so that no wait spins for ever. Only sets a flag: safe
// in a signal handler.
void RequestStop();
bool StopRequested();
// Forgets a stop request, and the sleeps it counted (a test that made one).
void ClearStopRequest();
// While shielded, a stop request does not break exchanges off: a firmware
// download, which would leave the engine without working firmware, runs to
// its end first. The request stands and acts once the shield is off.
void ShieldFromStop(bool on);

}  // namespace vyn::platform
