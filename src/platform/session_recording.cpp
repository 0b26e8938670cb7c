#include "platform/session_recording.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os.h"
#include "platform/session_tap.h"
#include "platform/session_text.h"

namespace vyn::platform {

namespace {

// A few seconds of a busy line, or some hundred reads; bounded whatever the
// session's length.
constexpr size_t kBufferBytes = size_t{256} << 10;

class Recording final : public SessionObserver {
 public:
  Recording(FILE* file, std::string path, Diagnostics& backend)
      : file_(file),
        path_(std::move(path)),
        backend_(backend),
        buffer_(new char[kBufferBytes]),
        origin_ns_(backend.NowNs()) {
    WriteHead();
    writer_ = std::thread([this] { WriteOut(); });
  }
  ~Recording() override { Stop(); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  const Diagnostics& backend() const { return backend_; }

  // Called under the tap's lock: one event at a time.
  void OnSessionEvent(const SessionEvent& event) override {
    if (event.kind == SessionEventKind::kReadBegins) return;
    CountingOut size;
    WriteSessionLine(event, origin_ns_, size);
    const bool between_exchanges =
        event.kind == SessionEventKind::kCall || event.kind == SessionEventKind::kReturn;
    std::unique_lock lock(mutex_);
    if (failed_ || stopping_) return;
    if (lost_ != 0 && !PutLost(lock, size.size(), between_exchanges)) return;
    if (size.size() <= Free()) {
      BufferOut out(*this, nullptr);
      WriteSessionLine(event, origin_ns_, out);
    } else if (between_exchanges) {
      BufferOut out(*this, &lock);
      WriteSessionLine(event, origin_ns_, out);
    } else {
      ++lost_;
      return;
    }
    if (event.kind == SessionEventKind::kReturn || Used() > kBufferBytes / 2) WakeWriter();
  }

  // Writes out what the buffer holds and ends the writer.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      flush_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    std::fclose(file_);
  }

 private:
  // Writes into the buffer behind what it holds. With a lock to wait on, it
  // waits for room as the writer frees it; without, the room was made sure.
  class BufferOut final : public TextOut {
   public:
    BufferOut(Recording& r, std::unique_lock<std::mutex>* lock) : r_(r), lock_(lock) {}
    using TextOut::Put;
    void Put(const char* text, size_t size) override {
      while (size > 0) {
        if (r_.Free() == 0 && !WaitForRoom()) return;
        const size_t at = static_cast<size_t>(r_.head_ % kBufferBytes);
        const size_t piece = std::min({size, r_.Free(), kBufferBytes - at});
        std::memcpy(r_.buffer_.get() + at, text, piece);
        r_.head_ += piece;
        text += piece;
        size -= piece;
      }
    }

   private:
    bool WaitForRoom() {
      if (lock_ == nullptr) return false;
      r_.WakeWriter();
      r_.room_.wait(*lock_, [this] { return r_.Free() > 0 || r_.failed_ || r_.stopping_; });
      return r_.Free() > 0 && !r_.failed_;
    }

    Recording& r_;
    std::unique_lock<std::mutex>* lock_;
  };

  size_t Used() const { return static_cast<size_t>(head_ - tail_); }
  size_t Free() const { return kBufferBytes - Used(); }
  void WakeWriter() {
    flush_ = true;
    wake_.notify_one();
  }

  // "lost N" before the next event that has room beside it.
  bool PutLost(std::unique_lock<std::mutex>& lock, size_t next, bool may_wait) {
    SessionEvent lost;
    lost.kind = SessionEventKind::kLost;
    lost.count = static_cast<uint32_t>(lost_);
    lost.time_ns = backend_.NowNs();
    CountingOut size;
    WriteSessionLine(lost, origin_ns_, size);
    if (size.size() + next > Free() && !may_wait) {
      ++lost_;
      return false;
    }
    BufferOut out(*this, may_wait ? &lock : nullptr);
    WriteSessionLine(lost, origin_ns_, out);
    lost_ = 0;
    return true;
  }

  void WriteHead() {
    std::lock_guard lock(mutex_);
    BufferOut out(*this, nullptr);
    out.Put("# VynHw session: one event a line, microseconds since the start (docs/sessions.md)\n");
    const std::string format = std::to_string(kSessionFormatVersion);
    Diagnostics::Facts facts = {{"format", format}, {"library", VYNHW_LIBRARY_VERSION}};
    for (auto& fact : backend_.SessionFacts()) facts.push_back(std::move(fact));
    for (const auto& [name, value] : facts) {
      SessionEvent event;
      event.kind = SessionEventKind::kFact;
      event.time_ns = origin_ns_;
      event.name = name.c_str();
      event.text = value.c_str();
      WriteSessionLine(event, origin_ns_, out);
    }
    flush_ = true;
  }

  // The writer's thread: what the buffer holds goes to the file whenever it
  // is woken, outside the lock; the bytes it writes are not touched meanwhile
  // (the driver writes only into free room).
  void WriteOut() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || (flush_ && Used() > 0); });
      flush_ = false;
      if (Used() == 0) {
        if (stopping_) return;
        continue;
      }
      const uint64_t from = tail_;
      const uint64_t to = head_;
      lock.unlock();
      const bool ok = WriteRange(from, to);
      const int error = errno;
      lock.lock();
      tail_ = to;
      room_.notify_all();
      if (!ok) {
        Fail(lock, error);
        return;
      }
    }
  }

  bool WriteRange(uint64_t from, uint64_t to) {
    while (from < to) {
      const size_t at = static_cast<size_t>(from % kBufferBytes);
      const size_t piece = std::min(static_cast<size_t>(to - from), kBufferBytes - at);
      if (std::fwrite(buffer_.get() + at, 1, piece, file_) != piece) return false;
      from += piece;
    }
    return std::fflush(file_) == 0;
  }

  void Fail(std::unique_lock<std::mutex>& lock, int error) {
    failed_ = true;
    tail_ = head_;
    room_.notify_all();
    lock.unlock();
    char line[512];
    std::snprintf(line, sizeof line, "[VYN] session recording stopped: cannot write %s: %s\r\n",
                  path_.c_str(), std::strerror(error));
    os::DebugPrint(line);
  }

  FILE* const file_;
  const std::string path_;
  Diagnostics& backend_;
  const std::unique_ptr<char[]> buffer_;
  const uint64_t origin_ns_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable room_;
  uint64_t head_ = 0;  // bytes put in the buffer, ever
  uint64_t tail_ = 0;  // bytes written out, ever
  uint64_t lost_ = 0;
  bool flush_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread writer_;
};

struct Running {
  std::mutex mutex;
  std::unique_ptr<Recording> recording;
};

// Never destroyed: the exit handler below may use it after statics are gone.
Running& TheRunning() {
  static Running* const running = new Running;
  return *running;
}

void StopLocked(Running& running) {
  if (running.recording == nullptr) return;
  SetSessionRecorder(nullptr, nullptr);
  running.recording->Stop();
  running.recording.reset();
}

}  // namespace

bool StartSessionRecording(const std::string& path, Diagnostics& backend, std::string* error) {
  Running& running = TheRunning();
  std::lock_guard lock(running.mutex);
  StopLocked(running);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // A program that ends without LSCHwDeinit still has its session written out.
  static const bool at_exit = std::atexit([] { StopSessionRecording(); }) == 0;
  static_cast<void>(at_exit);
  running.recording = std::make_unique<Recording>(file, path, backend);
  SetSessionRecorder(running.recording.get(), &backend);
  return true;
}

void StopSessionRecording() {
  Running& running = TheRunning();
  std::lock_guard lock(running.mutex);
  StopLocked(running);
}

void StopSessionRecordingOf(const Diagnostics& backend) {
  Running& running = TheRunning();
  std::lock_guard lock(running.mutex);
  if (running.recording != nullptr && &running.recording->backend() == &backend) {
    StopLocked(running);
  }
}

bool SessionRecording() {
  Running& running = TheRunning();
  std::lock_guard lock(running.mutex);
  return running.recording != nullptr;
}

}  // namespace vyn::platform
