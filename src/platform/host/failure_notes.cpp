/*
 * Keeps one process-wide list of failures behind a mutex. Failing host code adds an entry or
 * counts up a known one, callers can withdraw entries that no longer hold, and readers get a copy
 * that later changes do not touch.
 */
#include "platform/host/failure_notes.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vyn::platform::host {

namespace {

struct Notes {
  std::mutex mutex;
  std::vector<FailureNote> notes;
};

Notes& ProcessNotes() {
  static Notes notes;
  return notes;
}

}  // namespace

void NoteFailure(FailedStep step, const std::string& path, int error, const std::string& detail,
                 const std::string& hint) {
  // Callers may still read errno after noting a failure, so it is put back at the end; the work in
  // between could change it.
  const int saved_errno = errno;
  Notes& notes = ProcessNotes();
  std::lock_guard lock(notes.mutex);
  FailureNote* known = nullptr;
  for (FailureNote& note : notes.notes) {
    if (note.step == step && note.path == path && note.error == error) known = &note;
  }
  if (known != nullptr) {
    ++known->count;
  } else if (notes.notes.size() < kMostNotes) {
    // A full list drops a new kind of failure, though known ones still count up. With an empty
    // detail and error 0 the text stays empty.
    notes.notes.push_back(
        {step, path, error, detail.empty() && error != 0 ? std::strerror(error) : detail, hint});
  }
  errno = saved_errno;
}

void WithdrawFailure(FailedStep step, const std::string& path) {
  Notes& notes = ProcessNotes();
  std::lock_guard lock(notes.mutex);
  std::erase_if(notes.notes,
                [&](const FailureNote& note) { return note.step == step && note.path == path; });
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
