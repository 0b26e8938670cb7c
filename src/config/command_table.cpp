/*
 * Fills the commands of the working table in g_state from templates and compares them with what
 * was last sent, which tells an upload which entries have changed.
 */
#include "config/command_table.h"

#include <cstring>

#include "config/command_templates.h"

namespace vyn {

void FillCommandTable(const CommandTemplateTable& templates) {
  const uint32_t count = CountTemplates(templates);
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(g_state.CommandTable.Entry[i].Command, templates.Record[i], kCommandBytes);
  }
}

void ApplyRevisionOverlay() { FillCommandTable(g_state.AltCommandTemplates); }

bool RevisionTakesAltTemplates() {
  return std::memcmp(g_state.ModuleRevision, kAltTemplateRevision, kAltTemplateRevisionBytes) == 0;
}

void ClearLastSent() {
  constexpr uint32_t count = CountTemplates(DefaultCommandTemplates);
  for (uint32_t i = 0; i < count; ++i) {
    // A command in use has a length byte other than 0, so it always differs from a zeroed LastSent
    // and EntryChanged reports it.
    std::memset(g_state.CommandTable.Entry[i].LastSent, 0, kCommandBytes);
  }
}

bool EntryChanged(const MdlCommandEntry& entry) {
  return std::memcmp(entry.Command, entry.LastSent, kCommandBytes) != 0;
}

bool IsSpecialCommand(const MdlCommandEntry& entry) {
  return entry.Command[kParameterOffset] == kSpecialCommandMark;
}

}  // namespace vyn
