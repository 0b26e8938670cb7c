// The operator prompts of the service functions. They are shown only where
// the system reports the desktop platform, as on a test bench with an
// operator in front of it; on the terminal the service functions run without
// them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vyn {

inline constexpr const char* kPromptCaption = "waiting";
inline constexpr uint32_t kPromptStyle = platform::kMessageBoxOk | platform::kMessageBoxTopmost;

// Whether the operating-system version query reports the desktop platform.
bool IsOperatorPlatform();

// On an operator platform, shows `text` and waits until the operator closes
// the box; elsewhere does nothing.
void PromptOperator(const char* text);

}  // namespace vyn
