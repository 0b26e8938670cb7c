// Progress of a firmware download, announced to every top-level window with
// the registered message "WM_VYN_DOWNLOADFIRMWARE": wParam is the number of
// image bytes handed over so far, lParam 0. Posted, never sent, so that the
// download never waits for a window.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr const char* kDownloadMessageName = "WM_VYN_DOWNLOADFIRMWARE";

// Registers the message on the first download; later downloads keep the id.
void RegisterDownloadMessage();
void PostDownloadProgress(uint32_t bytes_sent);

}  // namespace vyn
