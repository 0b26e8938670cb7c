/*
 * Puts the handle-based port interface on top of SerialDevice. Open() turns a port name into a
 * device path through the settings, opens the device and files it in a handle table; the other
 * calls look the handle up and pass the work on. The shared pointer from Find() keeps the device
 * alive for the length of a call, so a Close() on another thread takes the handle away at once but
 * the descriptor closes only after the last call using it returns.
 */
#include "platform/host/serial_ports.h"

#include <cerrno>
#include <string>

#include "platform/host/failure_notes.h"
#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

namespace {

// "COM3:" is configured as serial.COM3.
std::string PortSettingName(const char* name) {
  // Drops one trailing colon, so "COM3" and "COM3:" lead to the same setting.
  std::string port(name);
  if (!port.empty() && port.back() == ':') port.pop_back();
  return "serial." + port;
}

}  // namespace

// The CTS choice is read once and holds for each port opened here. The settings are kept by
// reference and must outlive this object, as Open() looks up paths in them.
HostSerialPorts::HostSerialPorts(const Settings& settings)
    : settings_(settings), assume_cts_(HostFlag(settings, "serial.assume_cts")) {}

Handle HostSerialPorts::Open(const char* name) {
  const std::string path = HostPath(settings_, PortSettingName(name), "");
  if (path.empty()) {
    // For "COM3:" the note names host.serial.COM3.
    NoteFailure(FailedStep::kPortSetting, "host." + PortSettingName(name), ENOENT, "not set");
    Fail(ENOENT);
    return kInvalidHandle;
  }
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(path, assume_cts_);
  // SerialDevice::Open() has already noted and recorded the reason.
  if (device == nullptr) return kInvalidHandle;
  return ports_.Add(std::move(device));
}

// Linux releases the descriptor even when close() reports an error, so the
// port is closed whatever happens; only an unknown handle fails.
bool HostSerialPorts::Close(Handle port) { return ports_.Remove(port) != nullptr || Fail(EBADF); }

std::shared_ptr<SerialDevice> HostSerialPorts::Find(Handle port) {
  std::shared_ptr<SerialDevice> device = ports_.Find(port);
  if (device == nullptr) Fail(EBADF);
  return device;
}

bool HostSerialPorts::GetSettings(Handle port, SerialSettings* settings) {
  auto device = Find(port);
  return device != nullptr && device->GetSettings(settings);
}

bool HostSerialPorts::SetSettings(Handle port, const SerialSettings& settings) {
  auto device = Find(port);
  return device != nullptr && device->SetSettings(settings);
}

bool HostSerialPorts::GetTimeouts(Handle port, SerialTimeouts* timeouts) {
  auto device = Find(port);
  if (device == nullptr) return false;
  *timeouts = device->timeouts();
  return true;
}

bool HostSerialPorts::SetTimeouts(Handle port, const SerialTimeouts& timeouts) {
  auto device = Find(port);
  if (device == nullptr) return false;
  device->SetTimeouts(timeouts);
  return true;
}

bool HostSerialPorts::PurgeReceive(Handle port) {
  auto device = Find(port);
  return device != nullptr && device->PurgeReceive();
}

bool HostSerialPorts::GetModemStatus(Handle port, uint32_t* status) {
  auto device = Find(port);
  return device != nullptr && device->GetModemStatus(status);
}

bool HostSerialPorts::SetRts(Handle port, bool on) {
  auto device = Find(port);
  return device != nullptr && device->SetRts(on);
}

// With an unknown handle, *received is left unwritten.
bool HostSerialPorts::Read(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) {
  auto device = Find(port);
  return device != nullptr && device->Read(buffer, count, received);
}

bool HostSerialPorts::Write(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  auto device = Find(port);
  return device != nullptr && device->Write(bytes, count, written);
}

}  // namespace vyn::platform::host
