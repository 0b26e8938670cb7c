// Debugger lines of the driver that several tests look for, as it prints them.
#pragma once

#include <string>

namespace vyn::test {

// LSCHwInit when the engine's bring-up failed.
inline const std::string kPowerDisable = "Excep@K,1,[VYN] Fw does not work. power disable\r\n";
// An exchange whose answer was not the acknowledgement it waited for.
inline const std::string kUnexpectedAck = "Excep@K,1,[VYN] receiving command unexpected ack\r\n";
// An answer whose checksum did not match.
inline const std::string kInvalidSum = "Excep@K,1,[VYN] receiving trans response invalid sum\r\n";

}  // namespace vyn::test
