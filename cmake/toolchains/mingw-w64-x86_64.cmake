# Cross-compiling the Windows DLL and programs with Debian's mingw-w64 on
# Linux: x86-64, the POSIX thread model (std::thread and std::mutex over
# winpthreads), the runtimes linked statically so VynHw.dll and the programs
# need nothing beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VYNHW_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
