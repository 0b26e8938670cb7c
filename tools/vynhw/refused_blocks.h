// Which blocks of a firmware download the engine refused. The download posts
// a progress message before each block and one at its end, and writes a
// record to the event ring for every block that was not acknowledged; the
// records that appear between two messages belong to the block between them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace vyn::cli {

class RefusedBlocks {
 public:
  // Listens from now on; construct it just before the download.
  RefusedBlocks();
  ~RefusedBlocks();
  RefusedBlocks(const RefusedBlocks&) = delete;
  RefusedBlocks& operator=(const RefusedBlocks&) = delete;

  // The refused blocks, numbered from 1 in image order; nothing when the
  // event ring or the progress messages cannot be read.
  std::optional<std::vector<uint32_t>> Blocks();

 private:
  void OnProgress();
  // Refusal records written since the last look.
  uint32_t NewRefusals();

  platform::System& system_;
  int listener_ = 0;
  bool ring_readable_ = false;
  uint32_t newest_slot_ = 0;
  uint32_t messages_ = 0;
  std::vector<uint32_t> blocks_;
};

}  // namespace vyn::cli
