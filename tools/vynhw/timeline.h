// A line trace of the simulated terminal (docs/traces.md) as a list a person
// reads, in time order: line edges, register writes by name, the bytes on
// TXD and RXD grouped into packets with their names (line_pieces.h), event
// records with their names, debugger lines, the engine model's mode.
// Streamed: each line is handed on as soon as nothing later in the trace can
// come before it, so a trace of any length costs little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace vyn::cli {

// One entry of the timeline.
struct TimelineEntry {
  uint64_t time_ns = 0;  // from the trace's first stamp
  std::string kind;      // "event", "line", "register", "debug", "engine", "TXD" or "RXD"
  // What the others say: "rts rises", "4147 negotiate-begin  (0 0 0 0 0 0 0)".
  std::string text;
  // TXD and RXD instead: the speed, the piece's name and its bytes ("04 A3 04 00 FF 55").
  uint32_t baud = 0;
  std::string piece;
  std::string bytes;
};

// "   101.234 ms  TXD 9600   revision request           04 A3 04 00 FF 55"
std::string TimelineLine(const TimelineEntry& entry);

// False from the sink stops the reading (a stop signal came).
using TimelineSink = std::function<bool(const TimelineEntry& entry)>;

// Hands `sink` the entries in time order. False, with `error` set to
// "NAME:LINE: what is wrong" at the first line that no such trace holds (or
// "NAME: not a value change dump"), once the entries before it have been
// handed on; true when the sink stopped it.
bool ReadTimeline(std::istream& trace, const std::string& name, const TimelineSink& sink,
                  std::string* error);

// The same for a file; "PATH: cannot read" when it cannot be opened.
bool ReadTimelineFile(const std::string& path, const TimelineSink& sink, std::string* error);

}  // namespace vyn::cli
