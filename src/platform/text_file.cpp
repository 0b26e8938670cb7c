/*
 * Reads a file whole after refusing, in turn, what cannot be examined, is not regular or is too
 * large. The size is checked again while reading, because a file may grow after it was measured.
 */
#include "platform/text_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vyn::platform {

std::optional<std::string> ReadLimitedFile(const std::string& path, size_t limit,
                                           std::string* error) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (code) {
    *error = path + ": " + code.message();
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    *error = path + ": not a regular file";
    return std::nullopt;
  }
  // On failure file_size returns the largest value, so the test of code keeps that from being
  // reported as too large; the read loop then enforces the limit.
  if (std::filesystem::file_size(path, code) > limit && !code) {
    *error = path + ": larger than the limit of " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The file is there: what stops the open is its permission.
    *error = path + ": " + std::make_error_code(std::errc::permission_denied).message();
    return std::nullopt;
  }
  std::string text;
  char chunk[64 * 1024];
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto length = static_cast<size_t>(in.gcount());
    // The text never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes held, 10 more pass and 11 are refused.
    if (length > limit - text.size()) {
      *error = path + ": larger than the limit of " + std::to_string(limit) + " bytes";
      return std::nullopt;
    }
    text.append(chunk, length);
  }
  if (in.bad()) {
    *error = path + ": " + std::make_error_code(std::errc::io_error).message();
    return std::nullopt;
  }
  return text;
}

}  // namespace vyn::platform
