/*
 * Keeps one short list of distinct failures for the whole process, with a mutex around each use.
 * NoteFailure adds to it, FailureNotes returns a copy, and ClearFailureNotes empties it, which
 * also makes room for new notes.
 */
#include "platform/host/failure_notes.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vyn::platform::host {

namespace {

// Enough for every kind of failure once; the rest repeat them.
constexpr size_t kMostNotes = 16;

struct Notes {
  std::mutex mutex;
  std::vector<FailureNote> notes;
};

Notes& ProcessNotes() {
  static Notes notes;
  return notes;
}

}  // namespace

void NoteFailure(FailedStep step, const std::string& path, int error, const std::string& detail) {
  // Callers may still need errno after noting a failure, as HostIoSpace::MapFile does, and
  // strerror() or an allocation may change it.
  const int saved_errno = errno;
  Notes& notes = ProcessNotes();
  std::lock_guard lock(notes.mutex);
  // A full list counts as known, so a seventeenth distinct failure is dropped and the first
  // sixteen stay.
  bool known = notes.notes.size() >= kMostNotes;
  for (const FailureNote& note : notes.notes) {
    known = known || (note.step == step && note.path == path && note.error == error);
  }
  if (!known) {
    notes.notes.push_back(
        {step, path, error, detail.empty() && error != 0 ? std::strerror(error) : detail});
  }
  errno = saved_errno;
}

std::vector<FailureNote> FailureNotes() {
  Notes& notes = ProcessNotes();
  std::lock_guard lock(notes.mutex);
  return notes.notes;
}

void ClearFailureNotes() {
  Notes& notes = ProcessNotes();
  std::lock_guard lock(notes.mutex);
  notes.notes.clear();
}

}  // namespace vyn::platform::host
