# The Windows build (mingw-w64, cmake/toolchains/): VynHw.dll with exactly the
# 84 exports of the module-definition file, by their ordinals, and the unit
# suite as a Windows program run under Wine.

# VynHw.dll, its import library libVynHw.dll.a, and nothing exported but the
# names of the .def file; the C++ and thread runtimes are linked in, so the
# DLL needs only system DLLs beside it. Its entry point switches off thread
# notifications and does nothing else.
function(vynhw_windows_dll target)
  # The entry point belongs to the DLL alone, not to the static library.
  target_sources(${target} PRIVATE ${VYNHW_DEF_FILE}
                                   ${PROJECT_SOURCE_DIR}/src/platform/win32/dll_entry.cpp)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LINK_DEPENDS ${VYNHW_DEF_FILE})
  target_link_options(${target} PRIVATE -static -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE synchronization)
endfunction()

# GoogleTest for the Windows test program, built from Debian's googletest
# sources (the libgtest-dev package has only Linux libraries).
set(VYNHW_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")

macro(vynhw_windows_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VYNHW_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(_library gtest gmock gtest_main)
    if(NOT TARGET GTest::${_library})
      add_library(GTest::${_library} ALIAS ${_library})
    endif()
  endforeach()
endmacro()

# Test folders and files that need the Linux host backend, fork() and
# pseudo-terminals, ELF files, child processes or the tools (not built for
# Windows); the Windows test program leaves them out. The Windows side of
# those paths is tested end to end under Wine (scripts/test-windows.sh).
set(VYNHW_POSIX_ONLY_TEST_FOLDERS allocation host integration tools)
set(VYNHW_POSIX_ONLY_TEST_FILES
  board/event_log_signal_test.cpp
  interface/exports_test.cpp
  platform/line_format_test.cpp
  platform/message_listener_test.cpp
  sim/line_trace_test.cpp
  sim/scenario_file_test.cpp
  sim/shared_ram_files_test.cpp
  support/sigrok.cpp)

# The unit suite on the simulated terminal as a Windows program: sources that
# need Linux are taken out, and the whole program is one ctest test, since
# every Wine start costs time (the suite itself runs in seconds).
function(vynhw_windows_tests target)
  get_target_property(_sources ${target} SOURCES)
  foreach(_file IN LISTS VYNHW_POSIX_ONLY_TEST_FILES)
    list(FILTER _sources EXCLUDE REGEX "/${_file}$")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_sources})
  target_link_options(${target} PRIVATE -static)
  add_test(NAME windows_unit_suite COMMAND ${target} --gtest_brief=1)
  set_tests_properties(windows_unit_suite PROPERTIES ENVIRONMENT "WINEDEBUG=-all")

  # The DLL's export table as Windows reads it.
  add_test(NAME windows_dll_exports COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
    -DDLL=$<TARGET_FILE:VynHw> -DEXPORTS_LIST=${VYNHW_EXPORTS_LIST}
    -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllExports.cmake)

  # The caller of the end-to-end run (scripts/test-windows.sh): it loads
  # VynHw.dll with LoadLibraryW, as a reader program on Windows does.
  set(_caller ${PROJECT_SOURCE_DIR}/tests/integration)
  add_executable(vynhw_windows_caller ${_caller}/host_caller.cpp ${_caller}/caller_library_win32.cpp)
  target_include_directories(vynhw_windows_caller PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(vynhw_windows_caller PRIVATE vynhw_warnings)
  target_link_options(vynhw_windows_caller PRIVATE -static)
  add_dependencies(${target} vynhw_windows_caller)
endfunction()
