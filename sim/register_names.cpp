/*
 * Formats one register access into a fixed 64-byte buffer on the stack and returns it as a string.
 */
#include "register_names.h"

#include "platform/register_names.h"

namespace vyn::sim {

std::string DescribeRegisterWrite(const RegisterAccess& write) {
  char text[64];
  platform::DescribeRegisterWrite(write.base, write.offset, write.width, write.value, text,
                                  sizeof text);
  return text;
}

}  // namespace vyn::sim
