// Finds command table entries the way the rules name them: a parameter by its
// number, an extended parameter or a special command by its byte 6.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/command_table.h"

namespace vyn::test {

enum class EntryKind { kParameter, kExtended, kSpecial };

struct EntryKey {
  EntryKind kind;
  uint8_t number;
};

inline EntryKey Parameter(uint8_t number) { return {EntryKind::kParameter, number}; }
inline EntryKey Extended(uint8_t number) { return {EntryKind::kExtended, number}; }
inline EntryKey Special(uint8_t sub_command) { return {EntryKind::kSpecial, sub_command}; }

inline bool Matches(const uint8_t* command, EntryKey key) {
  const uint8_t byte5 = command[5];
  switch (key.kind) {
    case EntryKind::kSpecial:
      return byte5 == 0x4F && command[6] == key.number;
    case EntryKind::kExtended:
      return byte5 == 0xF0 && command[6] == key.number;
    case EntryKind::kParameter:
      return byte5 != 0x4F && byte5 != 0xF0 && byte5 == key.number;
  }
  return false;
}

// Index of the first entry before the end mark that the key names, or -1.
inline int FindEntry(const MdlCommandTable& table, EntryKey key) {
  for (uint32_t i = 0; i < kCommandTableEntries && table.Entry[i].Command[0] != 0; ++i) {
    if (Matches(table.Entry[i].Command, key)) return static_cast<int>(i);
  }
  return -1;
}

inline int FindRecord(const CommandTemplateTable& table, EntryKey key) {
  for (uint32_t i = 0; i < kTemplateRecords && table.Record[i][0] != 0; ++i) {
    if (Matches(table.Record[i], key)) return static_cast<int>(i);
  }
  return -1;
}

// Bytes as "%02X " cells, so that a failing comparison shows the packet.
inline std::string Hex(const uint8_t* bytes, uint32_t count) {
  std::string text;
  char cell[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof(cell), "%02X ", bytes[i]);
    text += cell;
  }
  return text;
}

}  // namespace vyn::test
