/*
 * Maps and unmaps the physical windows by walking one table with a row for each. A null pointer in
 * g_state is the only sign that a window is not mapped, so repeated calls to InitMapIo map just
 * what is missing, also after DeinitMapIo.
 */
#include "board/map_io.h"

#include <type_traits>

#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn {

namespace {

// The windows differ in pointer type; each row reaches its own through these.
template <auto Pointer>
void* MappedWindow() {
  return g_state.*Pointer;
}

template <auto Pointer>
void StoreWindow(void* window) {
  using WindowPointer = std::remove_reference_t<decltype(g_state.*Pointer)>;
  g_state.*Pointer = static_cast<WindowPointer>(window);
}

// The two function pointers hide the type of the window's field, so that fields of different
// pointer types fit in one table.
struct WindowRow {
  uint64_t base;
  uint32_t size;
  bool register_window;  // unmapped again at teardown
  void* (*mapped)();
  void (*store)(void*);
};

template <auto Pointer>
constexpr WindowRow Row(uint64_t base, uint32_t size, bool register_window) {
  return {base, size, register_window, MappedWindow<Pointer>, StoreWindow<Pointer>};
}

// In mapping order; the failure message names the step, counted from 1.
constexpr WindowRow kWindows[] = {
    Row<&DriverState::ControlGpioWindow>(kControlGpioBase, kGpioWindowBytes, true),
    Row<&DriverState::PowerGpioWindow>(kPowerGpioBase, kGpioWindowBytes, true),
    Row<&DriverState::EventLogWindow>(kEventLogBase, kEventLogWindowBytes, false),
    Row<&DriverState::PadConfWindow>(kPadConfBase, kPadConfWindowBytes, true),
    Row<&DriverState::SuspendAreaWindow>(kSuspendAreaBase, kSuspendAreaWindowBytes, false),
};

}  // namespace

bool InitMapIo() {
  for (int step = 1; const WindowRow& window : kWindows) {
    if (window.mapped() == nullptr) {
      void* mapped = os::MapIoSpace(window.base, window.size);
      // A failed mapping stores null, so the next InitMapIo tries this window again.
      window.store(mapped);
      if (mapped == nullptr) {
        DebugMessagef("Excep@K,1,[VYN],MmMapIoSpace%d failed,E\r\n", step);
        return false;
      }
    }
    // Windows already mapped are counted too, so the number names the row: the pad configuration
    // window is step 4 in every call.
    ++step;
  }
  return true;
}

bool DeinitMapIo() {
  for (const WindowRow& window : kWindows) {
    if (!window.register_window || window.mapped() == nullptr) continue;
    os::UnmapIoSpace(window.mapped(), window.size);
    window.store(nullptr);
  }
  return true;
}

}  // namespace vyn
