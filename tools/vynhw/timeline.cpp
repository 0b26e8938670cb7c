#include "timeline.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "board/event_names.h"
#include "packet_names.h"

namespace vyn::cli {

namespace {

constexpr uint64_t kUnitNs = 100;  // the trace's time unit
constexpr uint64_t kBitsPerByte = 10;

struct Entry {
  uint64_t time_ns;
  std::string text;
};

std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      plain += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      plain += text[i];
    }
  }
  while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r')) plain.pop_back();
  return plain;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::string text;
  char hex[4];
  for (size_t i = from; i < from + count; ++i) {
    std::snprintf(hex, sizeof hex, i == from ? "%02X" : " %02X", bytes[i]);
    text += hex;
  }
  return text;
}

// Bytes of one direction that follow each other without a pause.
struct ByteRun {
  uint64_t start_ns = 0;
  uint64_t next_ns = 0;  // when the next byte would start, back to back
  uint32_t baud = 0;
  std::vector<uint8_t> bytes;
};

void FlushRun(ByteRun& run, const char* line, std::vector<Entry>* entries) {
  if (run.bytes.empty()) return;
  const bool from_port = line[0] == 'T';
  const uint64_t byte_ns = kBitsPerByte * 1'000'000'000ull / run.baud;
  for (size_t at = 0; at < run.bytes.size();) {
    const auto [name, size] = NamePacket(run.bytes, at, from_port);
    char head[64];
    std::snprintf(head, sizeof head, "%s %-6" PRIu32 " %-26s ", line, run.baud, name.c_str());
    entries->push_back({run.start_ns + at * byte_ns, head + Hex(run.bytes, at, size)});
    at += size;
  }
  run.bytes.clear();
}

std::string EventText(const std::string& value) {
  uint32_t words[8] = {};
  std::stringstream fields(value);
  std::string field;
  for (int i = 0; i < 8 && std::getline(fields, field, ','); ++i) {
    words[i] = static_cast<uint32_t>(std::stoul(field, nullptr, i == 0 ? 10 : 16));
  }
  std::string text = "event  " + std::to_string(words[0]);
  if (const EventCodeName* code = FindEventCode(words[0])) {
    text += std::string(" ") + code->name;
    if (const char* sub = EventSubCodeMeaning(words[0], words[2])) text += std::string(": ") + sub;
  }
  char args[96];
  std::snprintf(args, sizeof args,
                "  (%" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32
                " %" PRIX32 ")",
                words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
  return text + args;
}

}  // namespace

bool ReadTimeline(const std::string& path, std::vector<std::string>* lines, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = path + ": cannot read";
    return false;
  }
  std::map<std::string, std::string> names;  // identifier -> signal
  std::map<std::string, char> levels;
  std::vector<Entry> entries;
  ByteRun txd;
  ByteRun rxd;
  uint64_t now_ns = 0;
  std::optional<uint64_t> first_ns;
  bool header = true;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    if (header) {
      std::stringstream words(line);
      std::string word;
      words >> word;
      if (word == "$var") {
        std::string type, width, id, name;
        words >> type >> width >> id >> name;
        names[id] = name;
      } else if (word == "$enddefinitions") {
        header = false;
      }
      continue;
    }
    if (line[0] == '#') {
      now_ns = std::stoull(line.substr(1)) * kUnitNs;
      if (!first_ns) first_ns = now_ns;
      continue;
    }
    if (line[0] == 's') {
      const size_t blank = line.rfind(' ');
      if (blank == std::string::npos) continue;
      const std::string value = Unescape(line.substr(1, blank - 1));
      const std::string& signal = names[line.substr(blank + 1)];
      if (signal == "txd_byte" || signal == "rxd_byte") {
        ByteRun& run = signal == "txd_byte" ? txd : rxd;
        const char* label = signal == "txd_byte" ? "TXD" : "RXD";
        const uint32_t baud = static_cast<uint32_t>(std::stoul(value.substr(value.find('@') + 1)));
        const uint64_t byte_ns = kBitsPerByte * 1'000'000'000ull / baud;
        // A pause of more than a byte-time, or another speed, ends the run.
        if (!run.bytes.empty() && (baud != run.baud || now_ns > run.next_ns + byte_ns)) {
          FlushRun(run, label, &entries);
        }
        if (run.bytes.empty()) {
          run.start_ns = now_ns;
          run.baud = baud;
        }
        run.bytes.push_back(static_cast<uint8_t>(std::stoul(value, nullptr, 16)));
        run.next_ns = now_ns + byte_ns;
      } else if (signal == "register_write") {
        entries.push_back({now_ns, "register " + value});
      } else if (signal == "event") {
        entries.push_back({now_ns, EventText(value)});
      } else if (signal == "debug") {
        entries.push_back({now_ns, "debug  " + value});
      } else if (signal == "engine_mode") {
        entries.push_back({now_ns, "engine " + value});
      }
      continue;
    }
    const std::string id = line.substr(1);
    const std::string& signal = names[id];
    if (signal == "txd" || signal == "rxd" || signal.empty()) continue;  // drawn as bytes
    const char level = line[0];
    const auto known = levels.find(id);
    if (known == levels.end()) {
      entries.push_back({now_ns, "line   " + signal + (level == '1' ? " high" : " low")});
    } else if (known->second != level) {
      entries.push_back({now_ns, "line   " + signal + (level == '1' ? " rises" : " falls")});
    }
    levels[id] = level;
  }
  if (header) {
    *error = path + ": not a value change dump";
    return false;
  }
  FlushRun(txd, "TXD", &entries);
  FlushRun(rxd, "RXD", &entries);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.time_ns < b.time_ns; });
  for (const Entry& entry : entries) {
    char time[32];
    std::snprintf(time, sizeof time, "%12.3f ms  ",
                  static_cast<double>(entry.time_ns - first_ns.value_or(0)) / 1e6);
    lines->push_back(time + entry.text);
  }
  return true;
}

}  // namespace vyn::cli
