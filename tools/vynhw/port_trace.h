// The bytes of every exchange, seen through the library's port log: the
// driver writes one "send: 04 A3 ..." or "recv: ..." line per transfer to the
// debugger output (port log mode 2). This debugger output sits in front of
// the backend's own: it writes those lines, with the milliseconds since the
// session opened, to a file (--port-log) as they stand and, with --verbose,
// to standard error as a hex trace that names each packet (line_pieces.h);
// every other line goes on to the backend's output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/platform.h"

namespace vyn::cli {

class PortTrace : public platform::DebugOutput {
 public:
  // `log` (may be nullptr) is closed with the trace.
  PortTrace(platform::DebugOutput& next, FILE* log, bool to_stderr,
            std::function<uint64_t()> elapsed_ns)
      : next_(next), log_(log), to_stderr_(to_stderr), elapsed_ns_(std::move(elapsed_ns)) {}
  ~PortTrace() override;
  PortTrace(const PortTrace&) = delete;
  PortTrace& operator=(const PortTrace&) = delete;

  void Print(const char* text) override;

 private:
  platform::DebugOutput& next_;
  FILE* const log_;
  const bool to_stderr_;
  const std::function<uint64_t()> elapsed_ns_;
  std::mutex mutex_;
};

}  // namespace vyn::cli
