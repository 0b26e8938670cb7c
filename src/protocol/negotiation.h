// Bringing the engine to 115200 bit/s, and reading its revision text.
#pragma once

#include <cstdint>

namespace vyn {

// Speed negotiation tries both speeds this many times.
inline constexpr int kNegotiationPasses = 2;

// Asks the engine for its revision text (one attempt). `destination` holds
// kModuleRevisionBytes; a longer text is cut to that, and the bytes after a
// received text are cleared. `length` is 0 when no usable reply came, and
// `destination` is then left as it was. Always true.
bool GetFirmwareVersion(uint8_t* destination, uint32_t* length);

// Moves the engine to 115200 bit/s, or recognises one already there. True
// when both ends can talk at 115200: after the speed command was
// acknowledged the port is still at 9600, and the caller moves it.
bool NegotiateBaudrate();

// NegotiateBaudrate, then the port to 115200. Prints "changing baudrate
// failed" itself when either step fails.
bool ChangeToWorkingSpeed();

}  // namespace vyn
