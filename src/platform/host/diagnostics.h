// The host backend's diagnostics: the failure notes its parts keep
// (failure_notes.h).
#pragma once

#include <vector>

#include "platform/platform.h"

namespace vyn::platform::host {

class HostDiagnostics final : public Diagnostics {
 public:
  std::vector<FailureNote> FailureNotes() override;
  void ClearFailureNotes() override;
};

}  // namespace vyn::platform::host
