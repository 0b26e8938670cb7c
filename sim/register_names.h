// The board's registers by name, for traces and timelines:
// "gpio_power.SETDATAOUT=0x00010000".
#pragma once

#include <string>

#include "board_windows.h"

namespace vyn::sim {

std::string DescribeRegisterWrite(const RegisterAccess& write);

}  // namespace vyn::sim
