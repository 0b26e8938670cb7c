// A line trace of the simulated terminal (docs/traces.md) as a list a person
// reads, in time order: line edges, register writes by name, the bytes on
// TXD and RXD grouped into packets with their names, event records with
// their names, debugger lines, the engine model's mode.
#pragma once

#include <string>
#include <vector>

namespace vyn::cli {

// One line per entry, "   101.234 ms  TXD 9600  revision request  04 A3 04 00 FF 55";
// times count from the trace's first stamp. False with `error` set when the
// file cannot be read or is not such a trace.
bool ReadTimeline(const std::string& path, std::vector<std::string>* lines, std::string* error);

}  // namespace vyn::cli
