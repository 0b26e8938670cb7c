#include "decode/data_edit.h"

#include <algorithm>
#include <cstring>

#include "decode/check_characters.h"
#include "decode/symbology.h"

namespace vyn {
namespace {

constexpr uint8_t kGs = 0x1D;
constexpr uint8_t kFrameCharacter = '*';
constexpr uint8_t kGs1Identifier[] = {']', 'C', '1'};

// Slot 9 Option: two exact values ask for a GS in front of code-15 data,
// otherwise a bit asks for the identifier; another bit keeps code 23.
constexpr uint8_t kGsPrefixOptions[] = {0x08, 0x0A};
constexpr uint8_t kIdentifierPrefixBit = 0x04;
constexpr uint8_t kKeepCode23Bit = 0x40;

// The check-character count of slot 10 that means two check characters.
constexpr uint8_t kTwoCheckCharacters = 3;
constexpr uint8_t kOptionRemovePrefix = 1;
constexpr uint16_t kPrefixLength = 2;

// The result being edited: its code, its bytes in the caller's buffer and
// its length.
struct Edit {
  uint32_t symbology;
  uint8_t* data;
  uint16_t length;
};

void Reject(Edit& edit) {
  edit.symbology = kSymbologyNone;
  edit.length = 0;
}

bool InWindow(uint16_t length, uint32_t min_length, uint32_t max_length) {
  return length >= min_length && length <= max_length;
}

bool InSlotWindow(const LscSymbologySlot& slot, uint16_t length) {
  return InWindow(length, slot.MinLength, slot.MaxLength);
}

// The removals reject data shorter than what they remove: nothing outside
// the data is touched and the length never wraps.
bool DropLast(Edit& edit, uint16_t count) {
  if (edit.length < count) {
    Reject(edit);
    return false;
  }
  edit.length = static_cast<uint16_t>(edit.length - count);
  return true;
}

void RemoveFirst(Edit& edit, uint16_t count) {
  if (edit.length < count) {
    Reject(edit);
    return;
  }
  edit.length = static_cast<uint16_t>(edit.length - count);
  std::memmove(edit.data, edit.data + count, edit.length);
}

void Prepend(Edit& edit, const uint8_t* bytes, uint16_t count) {
  std::memmove(edit.data + count, edit.data, edit.length);
  std::memcpy(edit.data, bytes, count);
  edit.length = static_cast<uint16_t>(edit.length + count);
}

uint8_t FoldStartStop(uint8_t character) {
  return character >= 'a' && character <= 'd' ? static_cast<uint8_t>(character - 'a' + 'A')
                                              : character;
}

void EditCode39(const LscConfiguration& configuration, Edit& edit) {
  if (configuration.Slot[kSlotCode39].CheckTransmit == 0 && !DropLast(edit, 1)) return;
  Prepend(edit, &kFrameCharacter, 1);
  edit.data[edit.length] = kFrameCharacter;
  edit.length = static_cast<uint16_t>(edit.length + 1);
}

void EditCodabar(const LscConfiguration& configuration, Edit& edit) {
  const LscSymbologySlot& slot = configuration.Slot[kSlotCodabar];
  if (slot.CheckVerify == 1 && slot.CheckTransmit == 0) {
    // The check character sits in front of the stop character.
    if (edit.length < 2) {
      Reject(edit);
      return;
    }
    edit.data[edit.length - 2] = edit.data[edit.length - 1];
    edit.length = static_cast<uint16_t>(edit.length - 1);
  }
  if (edit.length == 0) return;
  edit.data[0] = FoldStartStop(edit.data[0]);
  edit.data[edit.length - 1] = FoldStartStop(edit.data[edit.length - 1]);
}

// Codes 10 and 16: accepted only when their slot is on and the length is in
// its window; then the check character goes unless it is to be transmitted.
void EditCheckedWindow(const LscConfiguration& configuration, int slot, Edit& edit) {
  if (!SlotEnabled(configuration, slot) || !InSlotWindow(configuration.Slot[slot], edit.length)) {
    Reject(edit);
    return;
  }
  if (configuration.Slot[slot].CheckTransmit == 0) DropLast(edit, 1);
}

void EditSlot7(const LscConfiguration& configuration, Edit& edit) {
  if (configuration.Slot[kSlot7].CheckTransmit == 0) DropLast(edit, 1);
}

void EditSlot10(const LscConfiguration& configuration, Edit& edit) {
  const LscSymbologySlot& slot = configuration.Slot[kSlot10];
  if (slot.CheckTransmit != 0) return;
  DropLast(edit, slot.CheckVerify == kTwoCheckCharacters ? 2 : 1);
}

void EditSlot12(const LscConfiguration& configuration, Edit& edit) {
  if (configuration.Slot[kSlot12].Option == kOptionRemovePrefix ||
      configuration.Slot[kSlot15].Option == kOptionRemovePrefix) {
    RemoveFirst(edit, kPrefixLength);
  }
}

void EditSlot13(const LscConfiguration& configuration, Edit& edit) {
  if (configuration.Slot[kSlot13].Option == kOptionRemovePrefix) RemoveFirst(edit, kPrefixLength);
}

// Slots 14 and 16 share code 19: both on merge their windows, otherwise the
// one that is on decides, and slot 16 when neither is.
void EditSlot14(const LscConfiguration& configuration, Edit& edit) {
  const LscSymbologySlot& slot14 = configuration.Slot[kSlot14];
  const LscSymbologySlot& slot16 = configuration.Slot[kSlot16];
  const bool on14 = SlotEnabled(configuration, kSlot14);
  const bool on16 = SlotEnabled(configuration, kSlot16);
  bool in_window = false;
  if (on14 && on16) {
    in_window = InWindow(edit.length, std::min(slot14.MinLength, slot16.MinLength),
                         std::max(slot14.MaxLength, slot16.MaxLength));
  } else {
    in_window = InSlotWindow(on14 ? slot14 : slot16, edit.length);
  }
  if (!in_window) Reject(edit);
}

// Whether the GS at input index j survives. Code 15 drops only a leading GS;
// codes 13 and 23 drop GS at 0 and 1, and at 2 when the bytes now at 0 and 1
// are both digits.
bool KeepsGs(const Edit& edit, uint16_t j) {
  if (edit.symbology == kSymbologyGs1_128) return j != 0;
  if (j < 2) return false;
  if (j == 2) return !(IsDigit(edit.data[0]) && IsDigit(edit.data[1]));
  return true;
}

void RemoveGs(Edit& edit) {
  uint16_t kept = 0;
  for (uint16_t j = 0; j < edit.length; ++j) {
    const uint8_t character = edit.data[j];
    if (character != kGs || KeepsGs(edit, j)) edit.data[kept++] = character;
  }
  edit.length = kept;
}

bool AsksForGsPrefix(uint8_t option) {
  for (uint8_t value : kGsPrefixOptions) {
    if (option == value) return true;
  }
  return false;
}

void EditCode128Family(const LscConfiguration& configuration, Edit& edit) {
  const uint8_t option = configuration.Slot[kSlotCode128].Option;
  RemoveGs(edit);
  if (!InSlotWindow(configuration.Slot[kSlotCode128], edit.length)) {
    Reject(edit);
    return;
  }
  if (edit.symbology == kSymbologyGs1_128) {
    if (AsksForGsPrefix(option)) {
      Prepend(edit, &kGs, 1);
    } else if (option & kIdentifierPrefixBit) {
      Prepend(edit, kGs1Identifier, sizeof kGs1Identifier);
    }
    edit.symbology = kSymbologyCode128;
  } else if (edit.symbology == kSymbologyCode128Other && !(option & kKeepCode23Bit)) {
    edit.symbology = kSymbologyCode128;
  }
}

struct EditRule {
  uint32_t symbology;
  void (*edit)(const LscConfiguration&, Edit&);
};

// Every code in no row is left as it is.
constexpr EditRule kEditRules[] = {
    {kSymbologyCode39, EditCode39},
    {kSymbologyCodabar, EditCodabar},
    {kSymbologySlot6, [](const LscConfiguration& c, Edit& e) { EditCheckedWindow(c, kSlot6, e); }},
    {kSymbologySlot7, EditSlot7},
    {kSymbologyCode128, EditCode128Family},
    {kSymbologyGs1_128, EditCode128Family},
    {kSymbologyCode128Other, EditCode128Family},
    {kSymbologySlot10, EditSlot10},
    {kSymbologySlot11,
     [](const LscConfiguration& c, Edit& e) { EditCheckedWindow(c, kSlot11, e); }},
    {kSymbologySlot12, EditSlot12},
    {kSymbologySlot13, EditSlot13},
    {kSymbologySlot14, EditSlot14},
};

}  // namespace

bool DataEdit(const LscConfiguration* configuration, uint32_t* symbology, uint8_t* data,
              uint16_t* length) {
  Edit edit{*symbology, data, *length};
  for (const EditRule& rule : kEditRules) {
    if (rule.symbology == edit.symbology) {
      rule.edit(*configuration, edit);
      break;
    }
  }
  *symbology = edit.symbology;
  *length = edit.length;
  return edit.length != 0;
}

}  // namespace vyn
