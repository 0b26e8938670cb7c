// UTF-8 text of the driver and the settings as the UTF-16 the wide Win32
// calls take, and back.
#pragma once

#include <string>
#include <string_view>

namespace vyn::platform::win32 {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace vyn::platform::win32
