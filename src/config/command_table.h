// The working table of engine parameter commands: filling it from a template
// table, and the questions the upload asks of one entry.
#pragma once

#include <cstdint>

#include "interface/driver_state.h"
#include "protocol/packet.h"

namespace vyn {

// Byte positions in a command (a parameter packet without its checksum). The
// table ends at the first entry whose length byte is 0.
inline constexpr uint32_t kLengthOffset = 0;
// Byte 5 tells the kind: a parameter number, kExtendedPrefix, or
// kSpecialCommandMark.
inline constexpr uint32_t kParameterOffset = kSpecialMarkOffset;

// Single parameter: its value in byte 6. Parameter pair: number n in byte 5
// with its value in byte 6, number n + 1 in byte 7 with its value in byte 8.
inline constexpr uint32_t kValueOffset = 6;
inline constexpr uint32_t kPairNumberOffset = 7;
inline constexpr uint32_t kPairValueOffset = 8;

// Extended parameter: the prefix in byte 5, its number in byte 6, its value
// in byte 7.
inline constexpr uint8_t kExtendedPrefix = 0xF0;
inline constexpr uint32_t kExtendedNumberOffset = 6;
inline constexpr uint32_t kExtendedValueOffset = 7;

// Special command: the sub-command in byte 6 (kSubCommandOffset), then a first
// and a second value byte; the long form carries 8 data bytes from byte 8.
inline constexpr uint32_t kFirstValueOffset = 7;
inline constexpr uint32_t kSecondValueOffset = 8;
inline constexpr uint32_t kDataOffset = 8;

// Engines whose revision text begins with these bytes take AltCommandTemplates.
inline constexpr char kAltTemplateRevision[] = "Ver. TM10J";
inline constexpr uint32_t kAltTemplateRevisionBytes = sizeof(kAltTemplateRevision) - 1;

// Copies each record before the table's end record into Command of the entry
// with the same index. LastSent and the entries after them are left alone.
void FillCommandTable(const CommandTemplateTable& templates);

// Copies g_state.AltCommandTemplates over Command of the entries.
void ApplyRevisionOverlay();

// Whether ModuleRevision begins with the revision that takes AltCommandTemplates.
bool RevisionTakesAltTemplates();

// Clears LastSent of as many entries as DefaultCommandTemplates has records,
// so that the next upload sends all of them.
void ClearLastSent();

// Whether Command differs from LastSent in any of its 32 bytes.
bool EntryChanged(const MdlCommandEntry& entry);

// Whether the entry is a special command (byte 5 is 0x4F).
bool IsSpecialCommand(const MdlCommandEntry& entry);

}  // namespace vyn
