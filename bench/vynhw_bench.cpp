// The measurements behind docs/performance.md, run by scripts/bench.sh:
//   vynhw_bench table           wire time against the protocol minimum, the
//                               batch upload's gain, allocations per read and
//                               per upload (driver / simulator)
//   vynhw_bench reads N         N reads as callers make them (polled every
//                               50 ms) on a bounded terminal, after 5,000
//                               to warm up; peak memory
//   vynhw_bench decodes N       N decodes as the tool makes them (asked
//                               again at once), after the same warm-up
//   vynhw_bench download KIB    one download of KIB KiB; peak memory
// Everything runs on the simulated terminal in virtual time.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VynHw.h"
#include "config/command_templates.h"
#include "interface/driver_reset.h"
#include "interface/driver_state.h"
#include "platform/os.h"
#include "protocol/packet.h"
#include "sim/terminal.h"
#include "support/allocation_counter.h"
#include "support/caller_read.h"
#include "wire_account.h"

namespace vyn::bench {
namespace {

constexpr uint64_t kMs = sim::kNsPerMs;
// The driver's mandated waits (power sequence and download).
constexpr uint64_t kPowerOnWaitNs = (1 + 100) * kMs;
constexpr uint64_t kPowerOffWaitNs = 30 * kMs;
constexpr uint64_t kDownloadFixedWaitNs = (500 + 1000 + 1000 + 1000 + 1000) * kMs;
constexpr uint64_t kEotIntervalNs = 50 * kMs;
constexpr size_t kAckBytes = sizeof MdlAck;

double Ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }

sim::Scenario BarcodeScenario(bool keep_records) {
  sim::Scenario scenario;
  scenario.record_limit = keep_records ? 0 : sim::kRecentRecords;
  scenario.engine.barcodes.push_back({0x08, "4912345678904", {}, {}});
  scenario.engine.repeat_barcodes = true;
  return scenario;
}

int32_t Upload() {
  static LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  return LSCHwSetConfiguration(&configuration);
}

// A terminal installed as the platform, the library started and configured
// on it as a caller does.
struct Session {
  explicit Session(const sim::Scenario& scenario) : terminal(scenario) {
    terminal.Install();
    init_result = LSCHwInit();
    Upload();
  }
  ~Session() {
    LSCHwDeinit();
    ResetDriverState();
    platform::Install(nullptr);
  }
  sim::Terminal terminal;
  int32_t init_result;
};

__attribute__((noinline)) bool ReadOnce() { return test::CallerRead() == LscResultSuccess; }

__attribute__((noinline)) uint32_t RunReads(uint32_t count) {
  uint32_t delivered = 0;
  for (uint32_t i = 0; i < count; ++i) delivered += ReadOnce() ? 1 : 0;
  return delivered;
}

// A decode as the tool makes it: the trigger pulled, LSCHwGetDecodeResult
// asked again at once while nothing arrived (each call waits for the
// engine's first byte itself), released.
__attribute__((noinline)) bool DecodeOnce() { return test::CallerRead(0) == LscResultSuccess; }

__attribute__((noinline)) uint32_t RunDecodes(uint32_t count) {
  uint32_t delivered = 0;
  for (uint32_t i = 0; i < count; ++i) delivered += DecodeOnce() ? 1 : 0;
  return delivered;
}

// Reads until every bounded record has filled and started reusing its
// entries, so that what is measured after it is the steady cost (outside
// RunReads, which the instruction counts collect).
constexpr uint32_t kWarmUpReads = 5000;
__attribute__((noinline)) void WarmUp(uint32_t reads) {
  for (uint32_t i = 0; i < reads; ++i) ReadOnce();
}

// Marks the first `count` normal commands of the table unsent, so that the
// next configuration upload sends exactly those in its batch.
std::vector<std::vector<uint8_t>> MarkNormalCommandsChanged(uint32_t count) {
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t i = 0; i < CountTemplates(DefaultCommandTemplates) && packets.size() < count; ++i) {
    MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    if (entry.Command[kSpecialMarkOffset] == kSpecialCommandMark || entry.Command[0] == 0) continue;
    std::memset(entry.LastSent, 0, sizeof entry.LastSent);
    // The packet on the wire: its length byte counts what follows, then the checksum.
    packets.emplace_back(entry.Command, entry.Command + entry.Command[0] + kChecksumBytes);
  }
  return packets;
}

uint64_t PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss);
}

void PrintRow(const char* what, const Account& a, const std::string& note = "") {
  std::printf("| %-32s | %10.1f | %10.1f | %6.3f | %s\n", what, Ms(a.wire_ns), Ms(a.minimum_ns()),
              a.ratio(), note.c_str());
}

void BringUpRow(const char* what, sim::Scenario scenario) {
  scenario.record_limit = 0;
  sim::Terminal terminal(scenario);
  terminal.Install();
  const Mark mark = MarkNow(terminal);
  const uint32_t power_ons = terminal.engine().counts().power_ons;
  LSCHwInit();
  const uint32_t ons = terminal.engine().counts().power_ons - power_ons;
  const uint32_t offs = ons - (terminal.engine().powered() ? 1 : 0);
  Account account = AccountSince(terminal, mark);
  account.waits_ns = ons * kPowerOnWaitNs + offs * kPowerOffWaitNs;
  PrintRow(what, account, std::to_string(ons) + " power-on(s)");
  LSCHwDeinit();
  ResetDriverState();
  platform::Install(nullptr);
}

void UploadRow(uint32_t changed) {
  Session session(BarcodeScenario(true));
  sim::Terminal& terminal = session.terminal;
  const std::vector<std::vector<uint8_t>> packets = MarkNormalCommandsChanged(changed);
  const Mark mark = MarkNow(terminal);
  Upload();
  const Account account = AccountSince(terminal, mark);
  const uint64_t one_by_one = OneByOneNs(packets, terminal.line().settings().baud_rate,
                                         terminal.engine().scenario(), kAckBytes);
  char note[128];
  std::snprintf(note, sizeof note, "one per handshake: %.1f ms, batch %.2fx faster", Ms(one_by_one),
                Ms(one_by_one) / Ms(account.wire_ns));
  const std::string what = "upload of " + std::to_string(packets.size()) + " changed commands";
  PrintRow(what.c_str(), account, note);
}

void ReadRow() {
  Session session(BarcodeScenario(true));
  sim::Terminal& terminal = session.terminal;
  ReadOnce();
  const Mark mark = MarkNow(terminal);
  ReadOnce();
  PrintRow("read", AccountSince(terminal, mark, terminal.engine().scenario().scan_time_ns),
           "poll every 50 ms, as callers do");
}

void DownloadRow(uint32_t kib) {
  Session session(BarcodeScenario(true));
  sim::Terminal& terminal = session.terminal;
  const std::vector<uint8_t> image(kib * 1024u, 0x5A);
  const Mark mark = MarkNow(terminal);
  const uint32_t power_ons = terminal.engine().counts().power_ons;
  const uint32_t eots = terminal.engine().download().eots();
  LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size()));
  const uint32_t ons = terminal.engine().counts().power_ons - power_ons;
  Account account = AccountSince(terminal, mark);
  account.waits_ns = kDownloadFixedWaitNs + ons * kPowerOnWaitNs + kPowerOffWaitNs +
                     (terminal.engine().download().eots() - eots) * kEotIntervalNs;
  const std::string what = "download of " + std::to_string(kib) + " KiB";
  PrintRow(what.c_str(), account);
}

void AllocationRows() {
  constexpr uint32_t kMeasured = 1000;
  Session session(BarcodeScenario(false));
  WarmUp(kWarmUpReads);
  {
    test::AllocationCounter counter;
    RunReads(kMeasured);
    std::printf("| allocations per read   | %8.2f | %8.2f |\n",
                static_cast<double>(counter.driver()) / kMeasured,
                static_cast<double>(counter.simulator()) / kMeasured);
  }
  constexpr uint32_t kUploads = 100;
  // As for the reads: past the point where the records reuse their entries.
  constexpr uint32_t kWarmUpUploads = 300;
  for (uint32_t i = 0; i < kWarmUpUploads; ++i) {
    MarkNormalCommandsChanged(16);
    Upload();
  }
  uint64_t driver = 0;
  uint64_t simulator = 0;
  for (uint32_t i = 0; i < kUploads; ++i) {
    MarkNormalCommandsChanged(16);
    test::AllocationCounter counter;
    Upload();
    driver += counter.driver();
    simulator += counter.simulator();
  }
  std::printf("| allocations per upload of 16 | %8.2f | %8.2f |\n",
              static_cast<double>(driver) / kUploads, static_cast<double>(simulator) / kUploads);
}

int Table() {
  std::puts("| what                             | wire (ms)  | min. (ms)  | ratio  | note");
  std::puts("|---|---:|---:|---:|---|");
  BringUpRow("bring-up, default engine", sim::Scenario{});
  sim::Scenario quick;
  quick.engine.cts_latency_ns = 0;
  quick.engine.reply_latency_ns = 0;
  BringUpRow("bring-up, engine latencies 0", quick);
  UploadRow(16);
  UploadRow(33);
  ReadRow();
  DownloadRow(64);
  DownloadRow(512);
  std::puts("");
  std::puts("|                        | driver   | simulator |");
  std::puts("|---|---:|---:|");
  AllocationRows();
  return 0;
}

int Reads(uint32_t count) {
  Session session(BarcodeScenario(false));
  WarmUp(kWarmUpReads);
  const uint32_t delivered = RunReads(count);
  std::printf("reads %u delivered %u peak_kib %llu\n", count, delivered,
              static_cast<unsigned long long>(PeakKib()));
  return delivered == count ? 0 : 1;
}

int Decodes(uint32_t count) {
  Session session(BarcodeScenario(false));
  WarmUp(kWarmUpReads);
  const uint32_t delivered = RunDecodes(count);
  std::printf("decodes %u delivered %u\n", count, delivered);
  return delivered == count ? 0 : 1;
}

int Download(uint32_t kib) {
  Session session(BarcodeScenario(false));
  const std::vector<uint8_t> image(kib * 1024u, 0x5A);
  const int32_t result = LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size()));
  std::printf("download_kib %u result %d image_kib %u peak_kib %llu\n", kib, result, kib,
              static_cast<unsigned long long>(PeakKib()));
  return result == LscResultSuccess ? 0 : 1;
}

}  // namespace
}  // namespace vyn::bench

int main(int argc, char** argv) {
  using namespace vyn::bench;
  const std::string what = argc > 1 ? argv[1] : "";
  const auto number = [&] { return argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 0u; };
  if (what == "table") return Table();
  if (what == "reads" && number() > 0) return Reads(number());
  if (what == "decodes" && number() > 0) return Decodes(number());
  if (what == "download" && number() > 0) return Download(number());
  std::fputs("usage: vynhw_bench table | reads N | decodes N | download KIB\n", stderr);
  return 2;
}
