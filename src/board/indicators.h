// The terminal's buzzer, LEDs and vibrator, driven through the board control
// driver "QDX1:": each request opens the driver, sends one I/O control code
// with its input record, and closes it again. The buzzer is played by a
// worker thread so that LSCHwBuzzer returns at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn {

inline constexpr const char* kControlDriverName = "QDX1:";

inline constexpr uint32_t kIoctlBuzzerSound = 0x1001;
inline constexpr uint32_t kIoctlBuzzerStop = 0x1002;
inline constexpr uint32_t kIoctlLed = 0xA01;
inline constexpr uint32_t kIoctlVibratorOn = 0x1B01;
inline constexpr uint32_t kIoctlVibratorOff = 0x1B02;

// Input records as the control driver reads them. Words the library gives
// no meaning are sent as zero.
struct BuzzerSoundInput {
  uint32_t SoundNumber;
  uint32_t Reserved[4];
};
static_assert(sizeof(BuzzerSoundInput) == 20);
static_assert(offsetof(BuzzerSoundInput, SoundNumber) == 0);
static_assert(offsetof(BuzzerSoundInput, Reserved) == 4);

struct LedInput {
  uint32_t Selector;
  uint32_t Word1;  // fixed values the driver expects after the selector
  uint32_t Word2;
  uint32_t Word3;
};
static_assert(sizeof(LedInput) == 16);
static_assert(offsetof(LedInput, Selector) == 0);
static_assert(offsetof(LedInput, Word1) == 4);
static_assert(offsetof(LedInput, Word2) == 8);
static_assert(offsetof(LedInput, Word3) == 12);

struct VibratorOnInput {
  uint32_t Mode;
  uint32_t Reserved[4];
};
static_assert(sizeof(VibratorOnInput) == 20);
static_assert(offsetof(VibratorOnInput, Mode) == 0);
static_assert(offsetof(VibratorOnInput, Reserved) == 4);

// Sends one request to the control driver. False when the driver cannot be
// opened or refuses the request; no caller acts on it.
bool SendControlCommand(uint32_t code, const void* input, uint32_t input_bytes);

// Stops the buzzer, then sounds the pattern's sound (1 and 2; other patterns
// only stop it).
void PlayBuzzer(int32_t pattern);

// The buzzer worker: creates BuzzerEvent, then plays BuzzerPattern at every
// wake-up. Started by StartWorkers.
uint32_t BuzzerThread(void* unused);

}  // namespace vyn
