// Bringing the engine's parameters in line with the command table: the
// changed special commands one by one, the registry's raw commands, then all
// changed normal commands in one batch under a single RTS period.
#pragma once

namespace vyn {

// Up to this many batch attempts in one upload.
inline constexpr int kBatchAttempts = 5;

// True when every group was sent and acknowledged.
bool SendCommandToMdl();

// One batch: every changed normal command (every normal command with
// `resend_all`) back to back, RTS dropped as soon as the bytes have surely
// left, then one acknowledgement per packet in table order. True when all
// were acknowledged; acknowledged entries are up to date even on failure, and
// the replies still on their way to a failed batch are taken and dropped.
bool SendNormalCommands(bool resend_all);

}  // namespace vyn
