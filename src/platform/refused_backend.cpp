#include "platform/refused_backend.h"

#include <memory>

#include "platform/native.h"
#include "platform/settings.h"

namespace vyn::platform {

namespace {

// What LastError reports after a refused call: the operation is not
// available (ERROR_NOT_SUPPORTED).
constexpr uint32_t kNotSupported = 50;

class RefusedSerialPorts final : public SerialPorts {
 public:
  Handle Open(const char*) override { return kInvalidHandle; }
  bool Close(Handle) override { return false; }
  bool GetSettings(Handle, SerialSettings*) override { return false; }
  bool SetSettings(Handle, const SerialSettings&) override { return false; }
  bool GetTimeouts(Handle, SerialTimeouts*) override { return false; }
  bool SetTimeouts(Handle, const SerialTimeouts&) override { return false; }
  bool PurgeReceive(Handle) override { return false; }
  bool GetModemStatus(Handle, uint32_t*) override { return false; }
  bool SetRts(Handle, bool) override { return false; }
  bool Read(Handle, uint8_t*, uint32_t, uint32_t* received) override {
    *received = 0;
    return false;
  }
  bool Write(Handle, const uint8_t*, uint32_t, uint32_t* written) override {
    *written = 0;
    return false;
  }
};

class RefusedFiles final : public Files {
 public:
  Handle OpenAlways(const char*) override { return kInvalidHandle; }
  bool SeekToEnd(Handle) override { return false; }
  bool Write(Handle, const uint8_t*, uint32_t, uint32_t* written) override {
    *written = 0;
    return false;
  }
  bool Close(Handle) override { return false; }
};

class RefusedRegistry final : public Registry {
 public:
  Handle OpenKey(const char*) override { return kNullHandle; }
  RegistryResult QueryDword(Handle, const char*, uint32_t*) override {
    return RegistryResult::kNotFound;
  }
  RegistryResult QueryString(Handle, const char*, char16_t*, uint32_t) override {
    return RegistryResult::kNotFound;
  }
  void CloseKey(Handle) override {}
};

class RefusedThreads final : public Threads {
 public:
  Handle CreateThread(ThreadFunction, void*) override { return kNullHandle; }
  void CloseThreadHandle(Handle) override {}
  Handle CreateEvent() override { return kNullHandle; }
  bool SetEvent(Handle) override { return false; }
  bool WaitForEvent(Handle) override { return false; }
};

class RefusedSystem final : public System {
 public:
  uint32_t RegisterWindowMessage(const char*) override { return 0; }
  bool PostMessage(uint32_t, uint32_t, uintptr_t, intptr_t) override { return false; }
  int32_t MessageBox(const char*, const char*, uint32_t) override { return 0; }
  uint32_t PlatformId() override { return kPlatformWindowsCe; }
  uint32_t LastError() override { return kNotSupported; }
};

class RefusedLibraries final : public Libraries {
 public:
  Handle Load(const char*) override { return kNullHandle; }
  void* GetProcAddress(Handle, const char*) override { return nullptr; }
  bool Free(Handle) override { return false; }
};

// Maps nothing, and says why on the debugger output each time it is asked.
class RefusedIoSpace final : public IoSpace {
 public:
  RefusedIoSpace(DebugOutput& debug, const std::string& reason)
      : debug_(debug), line_("Excep@K,1,[VYN] settings: " + reason + "\r\n") {}
  void* Map(uint64_t, uint32_t) override {
    debug_.Print(line_.c_str());
    return nullptr;
  }
  void Unmap(void*, uint32_t) override {}
  uint32_t Read32(void*, uint32_t) override { return 0; }
  void Write32(void*, uint32_t, uint32_t) override {}
  void Write16(void*, uint32_t, uint16_t) override {}

 private:
  DebugOutput& debug_;
  const std::string line_;
};

class RefusedDevices final : public Devices {
 public:
  Handle Open(const char*) override { return kInvalidHandle; }
  bool IoControl(Handle, uint32_t, const void*, uint32_t, void*, uint32_t,
                 uint32_t* bytes_returned) override {
    *bytes_returned = 0;
    return false;
  }
  bool Close(Handle) override { return false; }
};

class Refused {
 public:
  explicit Refused(const std::string& reason)
      : clock_(native::MakeClock()),
        debug_(native::MakeDebugOutput(ProcessSettings())),
        io_(*debug_, reason) {
    backend_.clock = clock_.get();
    backend_.serial = &serial_;
    backend_.files = &files_;
    backend_.registry = &registry_;
    backend_.threads = &threads_;
    backend_.debug = debug_.get();
    backend_.system = &system_;
    backend_.libraries = &libraries_;
    backend_.io = &io_;
    backend_.devices = &devices_;
  }
  const Backend& backend() const { return backend_; }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<DebugOutput> debug_;
  RefusedSerialPorts serial_;
  RefusedFiles files_;
  RefusedRegistry registry_;
  RefusedThreads threads_;
  RefusedSystem system_;
  RefusedLibraries libraries_;
  RefusedIoSpace io_;
  RefusedDevices devices_;
  Backend backend_;
};

}  // namespace

const Backend& RefusedBackend(const std::string& reason) {
  // Never destroyed: a caller may go on calling exports to the very end.
  static const Refused* const refused = new Refused(reason);
  return refused->backend();
}

}  // namespace vyn::platform
