/*
 * Shows a blocking message box on Windows NT platforms and returns at once on others.
 */
#include "service/operator_prompt.h"

#include "platform/os.h"

namespace vyn {

bool IsOperatorPlatform() { return os::PlatformId() == platform::kPlatformWindowsNt; }

void PromptOperator(const char* text) {
  if (IsOperatorPlatform()) os::MessageBox(text, kPromptCaption, kPromptStyle);
}

}  // namespace vyn
