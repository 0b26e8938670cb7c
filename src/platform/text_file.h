// Reading a whole input file with a bound: settings, scenarios, configuration
// files and firmware images. Only a regular file is read (a directory, a
// device such as /dev/zero or a pipe is refused before any byte is read), and
// only up to its limit, so no input can exhaust memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vyn::platform {

// The limit of the text formats: far beyond any file a person writes.
inline constexpr size_t kTextFileLimit = size_t{1} << 20;

// The content of the regular file `path`, at most `limit` bytes long. Nothing
// when it cannot be read, with `*error` saying why and naming the path:
// "PATH: No such file or directory", "PATH: not a regular file",
// "PATH: larger than the limit of N bytes".
std::optional<std::string> ReadLimitedFile(const std::string& path, size_t limit,
                                           std::string* error);

}  // namespace vyn::platform
