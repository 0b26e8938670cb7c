// Where a terminal path ("\VynPortLog.txt", backslashes between its parts)
// lives below a folder of the machine the library runs on.
#pragma once

#include <string>
#include <string_view>

namespace vyn::platform {

// `folder`, then each part of `terminal_path` after `separator`; empty and
// "." parts dropped. "" when the path names no file, climbs with "..", or has
// a part holding one of `forbidden` (the system's own separators, drive
// colons), so that no terminal path leaves the folder.
std::string PathBelow(const std::string& folder, std::string_view terminal_path, char separator,
                      std::string_view forbidden);

}  // namespace vyn::platform
