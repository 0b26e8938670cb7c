/*
 * Rebuilds a backslash-separated path below a folder, part by part, giving up at the first
 * unacceptable part. With '/' as separator, "\logs\.\a.txt" below "/tmp" becomes
 * "/tmp/logs/a.txt".
 */
#include "platform/terminal_path.h"

namespace vyn::platform {

std::string PathBelow(const std::string& folder, std::string_view terminal_path, char separator,
                      std::string_view forbidden) {
  std::string path = folder;
  std::string_view rest = terminal_path;
  while (!rest.empty()) {
    const size_t end = rest.find('\\');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find_first_of(forbidden) != std::string_view::npos) return "";
    path.push_back(separator);
    path.append(part);
  }
  // Nothing was appended, as for "" or "\", so the path names only the folder itself.
  return path == folder ? "" : path;
}

}  // namespace vyn::platform
