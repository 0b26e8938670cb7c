/*
 * Finds refused blocks by matching the download's broadcast messages with the records in the event
 * ring. The constructor notes the newest slot and starts listening; each message then looks
 * through the slots written since, and a refusal among them is filed under the number of messages
 * seen before. Blocks() looks once more for what came after the last message.
 */
#include "refused_blocks.h"

#include "VynHw.h"
#include "board/event_codes.h"
#include "board/event_log.h"

namespace vyn::cli {
namespace {

constexpr const char* kDownloadMessageName = "WM_VYN_DOWNLOADFIRMWARE";

bool NewestSlot(uint32_t* slot) {
  uint32_t w[kEventRecordWords] = {};
  if (LSCHwReadLog(0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]) != 0) return false;
  *slot = w[0];
  return true;
}

bool IsBlockRefusal(uint32_t slot) {
  uint32_t w[kEventRecordWords] = {};
  LSCHwReadLog(static_cast<int32_t>(slot), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
  return w[0] == kEventDownloadStep && w[2] == kDownloadBlockNotAcknowledged;
}

}  // namespace

RefusedBlocks::RefusedBlocks() : system_(*platform::Current().system) {
  ring_readable_ = NewestSlot(&newest_slot_);
  const uint32_t message = system_.RegisterWindowMessage(kDownloadMessageName);
  listener_ = system_.AddMessageListener([this, message](const platform::WindowMessage& m) {
    if (m.message == message && m.window == platform::kBroadcastWindow) OnProgress();
  });
}

RefusedBlocks::~RefusedBlocks() {
  if (listener_ != 0) system_.RemoveMessageListener(listener_);
}

uint32_t RefusedBlocks::NewRefusals() {
  uint32_t newest = 0;
  if (!ring_readable_ || !NewestSlot(&newest)) return 0;
  uint32_t refusals = 0;
  while (newest_slot_ != newest) {
    // Slots run from 1 to kLastEventSlot and then start again at 1; slot 0 is the one NewestSlot
    // reads to learn the newest.
    newest_slot_ = newest_slot_ >= kLastEventSlot ? 1 : newest_slot_ + 1;
    refusals += IsBlockRefusal(newest_slot_) ? 1 : 0;
  }
  return refusals;
}

// Message k is posted after block k (and before block k + 1).
void RefusedBlocks::OnProgress() {
  // NewRefusals comes first because it also moves newest_slot_ on: refusals found at the first
  // message are passed over. At the second message messages_ is 1, so a refusal found then belongs
  // to block 1.
  if (NewRefusals() != 0 && messages_ != 0) blocks_.push_back(messages_);
  ++messages_;
}

std::optional<std::vector<uint32_t>> RefusedBlocks::Blocks() {
  if (NewRefusals() != 0 && messages_ != 0) blocks_.push_back(messages_);
  if (!ring_readable_ || listener_ == 0) return std::nullopt;
  return blocks_;
}

}  // namespace vyn::cli
