// The engine's serial port: open and close with the fixed line settings,
// speed, read time-out, receive purge and the RTS/CTS handshake that frames
// every transmission to the engine. All operations run on the calling thread;
// true is success.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr const char* kEnginePortName = "COM3:";

// Time-outs set at open, in milliseconds.
inline constexpr uint32_t kReadIntervalTimeoutMs = 250;
inline constexpr uint32_t kReadTotalMultiplierMs = 50;
inline constexpr uint32_t kReadTotalConstantMs = 800;
inline constexpr uint32_t kWriteTotalMultiplierMs = 0;
inline constexpr uint32_t kWriteTotalConstantMs = 100;

// How long SerSetRTS waits for CTS.
inline constexpr uint32_t kCtsWaitMs = 1000;

bool SerOpen();
bool SerClose();
bool SerIsOpen();
bool SerSetBaudrate(uint32_t baud);
uint32_t SerGetBaudrate();
bool SerResetBaudrate();
// T is the time allowed for a read of one byte, in milliseconds.
bool SerSetReadTimeout(uint32_t t_ms);
// 0 when the port is closed or its time-outs cannot be read.
uint32_t SerGetReadTimeout();
bool SerPurgeRx();
bool SerGetCTS();
// Raises RTS and waits up to kCtsWaitMs for CTS; RTS stays raised on failure.
bool SerSetRTS();
// Waits for the transfer time of `count` bytes, then drops RTS. Fails only
// when the port is closed.
bool SerClearRTS(uint32_t count);

}  // namespace vyn
