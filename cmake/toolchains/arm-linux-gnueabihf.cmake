# 32-bit ARM Linux (hard-float), with Debian's cross toolchain
# (g++-arm-linux-gnueabihf). Programs built here run on the build machine
# through qemu-arm-static (qemu-user-static), which CTest and the tests use
# as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(VYNHW_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${VYNHW_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VYNHW_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VYNHW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VYNHW_QEMU_ARM qemu-arm-static)
if(VYNHW_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VYNHW_QEMU_ARM} -L /usr/${VYNHW_TARGET_TRIPLE})
endif()
