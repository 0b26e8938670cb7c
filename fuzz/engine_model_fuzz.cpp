// The scan engine model driven directly, on a wire of the harness's own, with
// what the driver would never do: bytes and packets of any kind at any time
// and speed, while unpowered or with RTS low, power and trigger toggled
// mid-packet, faults switched at any moment, time jumping by any amount. The
// model keeps its contract: nothing leaves it and CTS stays low while it is
// unpowered, it talks at 9600 or 115200 only, it sends whole frames, its
// timers settle, and its counts cover its records.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "harness/check.h"
#include "sim/engine/scan_engine.h"
#include "sim/virtual_clock.h"
#include "support/packets.h"

namespace {

using vyn::engine::EngineWire;
using vyn::engine::ScanEngine;
using vyn::engine::TimerCallback;

constexpr size_t kMostSteps = 200;
constexpr size_t kMostRunBytes = 300;
// More timers than this in one advance means a timer that keeps itself
// going without time moving.
constexpr int kMostTimersPerAdvance = 100000;
constexpr uint64_t kSettleNs = 60 * vyn::sim::kNsPerSecond;

class FuzzWire final : public EngineWire {
 public:
  void Attach(const ScanEngine* engine) { engine_ = engine; }

  uint64_t NowNs() const override { return now_ns_; }
  void Send(const uint8_t* bytes, size_t count) override {
    FUZZ_CHECK(engine_->powered(), count);
    FUZZ_CHECK(count > 0 && count <= vyn::engine::kLongestFrame, count);
    FUZZ_CHECK(bytes != nullptr, count);
    sent_ += count;
  }
  void SetCts(bool on) override { FUZZ_CHECK(!on || engine_->powered(), on); }
  void SetBaud(uint32_t baud) override {
    FUZZ_CHECK(baud == vyn::engine::kEngineBaud9600 || baud == vyn::engine::kEngineBaud115200,
               baud);
  }
  TimerId Schedule(uint64_t delay_ns, TimerCallback callback) override {
    const TimerId id = next_id_++;
    const uint64_t at_ns = vyn::sim::VirtualClock::Later(now_ns_, delay_ns);
    timers_.emplace(std::make_pair(at_ns, id), callback);
    times_.emplace(id, at_ns);
    return id;
  }
  void Cancel(TimerId id) override {
    const auto it = times_.find(id);
    if (it == times_.end()) return;
    timers_.erase({it->second, id});
    times_.erase(it);
  }

  // Runs the timers due within `delay_ns`, each at its time, in order.
  void Advance(uint64_t delay_ns) {
    const uint64_t to_ns = vyn::sim::VirtualClock::Later(now_ns_, delay_ns);
    int runs = 0;
    while (!timers_.empty() && timers_.begin()->first.first <= to_ns) {
      FUZZ_CHECK(++runs <= kMostTimersPerAdvance, runs);
      const auto first = timers_.begin();
      const TimerCallback callback = first->second;
      FUZZ_CHECK(first->first.first >= now_ns_, first->first.first);
      now_ns_ = first->first.first;
      times_.erase(first->first.second);
      timers_.erase(first);
      callback.run(callback.context);
    }
    now_ns_ = to_ns;
  }
  uint64_t sent() const { return sent_; }

 private:
  const ScanEngine* engine_ = nullptr;
  uint64_t now_ns_ = 0;
  TimerId next_id_ = 1;
  std::map<std::pair<uint64_t, TimerId>, TimerCallback> timers_;
  std::unordered_map<TimerId, uint64_t> times_;
  uint64_t sent_ = 0;
};

vyn::engine::EngineScenario ScenarioFrom(FuzzedDataProvider& input) {
  vyn::engine::EngineScenario scenario;
  scenario.starts_at_115200 = input.ConsumeBool();
  scenario.repeat_barcodes = input.ConsumeBool();
  scenario.honour_enables = input.ConsumeBool();
  scenario.record_limit = input.ConsumeIntegralInRange<size_t>(0, 4);
  scenario.scan_time_ns = input.ConsumeIntegralInRange<uint64_t>(0, 200) * vyn::sim::kNsPerMs;
  scenario.packet_gap_ns = input.ConsumeIntegralInRange<uint64_t>(0, 100) * vyn::sim::kNsPerMs;
  scenario.barcodes.push_back({0x08, "4912345678904", {}, {}});
  scenario.barcodes.push_back({0x03, "VYN128", {}, vyn::engine::DecodeFault::kNoAckCts});
  scenario.barcodes.push_back({0x00, "", {}, vyn::engine::DecodeFault::kInvalidInterrupt});
  return scenario;
}

vyn::engine::EngineFaults FaultsFrom(FuzzedDataProvider& input) {
  using vyn::engine::Occurrence;
  vyn::engine::EngineFaults faults;
  const auto bits = input.ConsumeIntegral<uint16_t>();
  faults.silent = (bits & 0x001) != 0;
  faults.no_cts = (bits & 0x002) != 0;
  faults.focus_move_silent = (bits & 0x004) != 0;
  faults.eot_unanswered = (bits & 0x008) != 0;
  if ((bits & 0x010) != 0) faults.bad_reply_checksum = Occurrence::Always();
  if ((bits & 0x020) != 0) faults.refuse_parameters = Occurrence::Only(1);
  if ((bits & 0x040) != 0) faults.decode_truncated = Occurrence::Always();
  if ((bits & 0x080) != 0) faults.nak_blocks = Occurrence::Only(2);
  if ((bits & 0x100) != 0) faults.fall_back = vyn::engine::FallBack::AfterPackets(2);
  if ((bits & 0x200) != 0) faults.transfer_answer = input.ConsumeBytes<uint8_t>(4);
  if ((bits & 0x400) != 0) faults.revision_length = input.ConsumeIntegralInRange<int32_t>(0, 251);
  faults.cts_late_ns = (bits & 0x800) != 0 ? 5 * vyn::sim::kNsPerMs : 0;
  return faults;
}

enum class Step : uint8_t {
  kPower,
  kTrigger,
  kRts,
  kByte,
  kBytes,
  kPacket,
  kWait,
  kFaults,
  kCount
};

// A run of bytes, each taking its time at the engine's current speed.
void Feed(FuzzWire& wire, ScanEngine& engine, const std::vector<uint8_t>& bytes) {
  for (const uint8_t value : bytes) {
    wire.Advance(ScanEngine::ByteTimeNs(engine.baud()));
    engine.OnByte(value, wire.NowNs());
  }
}

void CheckCounts(const ScanEngine& engine) {
  const vyn::engine::EngineCounts counts = engine.counts();
  FUZZ_CHECK(counts.bad_checksums <= counts.packets, counts.bad_checksums);
  FUZZ_CHECK(engine.received().size() <= counts.packets, engine.received().size());
  FUZZ_CHECK(engine.replies().size() <= counts.replies, engine.replies().size());
  FUZZ_CHECK(!engine.cts() || engine.powered(), engine.cts());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  FuzzWire wire;
  auto engine = std::make_unique<ScanEngine>(wire, ScenarioFrom(input));
  wire.Attach(engine.get());
  bool rts = false;
  for (size_t step = 0; step < kMostSteps && input.remaining_bytes() > 0; ++step) {
    switch (static_cast<Step>(
        input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Step::kCount) - 1))) {
      case Step::kPower:
        engine->OnPower(!engine->powered());
        break;
      case Step::kTrigger:
        engine->OnTrigger(!engine->trigger_pulled());
        break;
      case Step::kRts:
        rts = !rts;
        engine->OnRts(rts);
        break;
      case Step::kByte:
        Feed(wire, *engine, {input.ConsumeIntegral<uint8_t>()});
        break;
      case Step::kBytes:
        Feed(wire, *engine,
             input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMostRunBytes)));
        break;
      case Step::kPacket: {
        // A frame whose length and checksum are right, so that its opcode
        // and data reach the model's handlers.
        vyn::test::Bytes packet =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(3, 254));
        packet.insert(packet.begin(), static_cast<uint8_t>(packet.size() + 1));
        Feed(wire, *engine, vyn::test::Framed(packet));
        break;
      }
      case Step::kWait:
        wire.Advance(input.ConsumeIntegralInRange<uint64_t>(0, 2000) * vyn::sim::kNsPerMs / 4);
        break;
      case Step::kFaults:
        engine->SetFaults(FaultsFrom(input));
        break;
      case Step::kCount:
        break;
    }
    CheckCounts(*engine);
  }
  // Unpowered, it falls silent for good.
  engine->OnPower(false);
  const uint64_t sent = wire.sent();
  wire.Advance(kSettleNs);
  FUZZ_CHECK(wire.sent() == sent, wire.sent() - sent);
  FUZZ_CHECK(!engine->cts(), 1);
  CheckCounts(*engine);
  return 0;
}
