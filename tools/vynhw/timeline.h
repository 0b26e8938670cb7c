// A line trace of the simulated terminal (docs/traces.md) as a list a person
// reads, in time order: line edges, register writes by name, the bytes on
// TXD and RXD grouped into packets with their names (line_pieces.h), event
// records with their names, debugger lines, the engine model's mode.
// Streamed: each line is handed on as soon as nothing later in the trace can
// come before it, so a trace of any length costs little memory.
#pragma once

#include <functional>
#include <istream>
#include <string>

namespace vyn::cli {

using TimelineSink = std::function<void(const std::string& line)>;

// Hands `sink` one line per entry, "   101.234 ms  TXD 9600   revision request  04 A3 04 00 FF 55";
// times count from the trace's first stamp. False, with `error` set to
// "NAME:LINE: what is wrong" at the first line that no such trace holds (or
// "NAME: not a value change dump"), once the lines before it have been
// handed on.
bool ReadTimeline(std::istream& trace, const std::string& name, const TimelineSink& sink,
                  std::string* error);

// The same for a file; "PATH: cannot read" when it cannot be opened.
bool ReadTimelineFile(const std::string& path, const TimelineSink& sink, std::string* error);

}  // namespace vyn::cli
