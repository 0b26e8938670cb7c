/*
 * Keeps one registered message id in g_state and broadcasts byte counts under it; registration has
 * to come first, because posting uses the id as stored.
 */
#include "firmware/download_progress.h"

#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn {

namespace {

constexpr intptr_t kNoLParam = 0;

}  // namespace

void RegisterDownloadMessage() {
  if (g_state.DownloadMessageId == 0) {
    g_state.DownloadMessageId = os::RegisterWindowMessage(kDownloadMessageName);
  }
}

void PostDownloadProgress(uint32_t bytes_sent) {
  os::PostMessage(platform::kBroadcastWindow, g_state.DownloadMessageId, bytes_sent, kNoLParam);
}

}  // namespace vyn
