// Bytes as the tests hold them: on the line, in a file, in a record.
#pragma once

#include <cstdint>
#include <vector>

namespace vyn::test {

using Bytes = std::vector<uint8_t>;

}  // namespace vyn::test
