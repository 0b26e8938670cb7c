// What --version says: the tool's and the library's version (one build), and
// the engine model's own revision text.
#pragma once

namespace vyn::cli {

// "NAME 1.0.0 (library 1.0.0, engine model Ver. TM06J03m)" on standard output.
void PrintVersion(const char* name);

}  // namespace vyn::cli
