# What `cmake --install` puts in place, and the VynHw:: names a consumer links
# against, the same whether it finds an installed package or adds this tree
# with add_subdirectory.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(VynHw::VynHw ALIAS VynHw)
add_library(VynHw::VynHwStatic ALIAS vynhw_driver)
set_target_properties(vynhw_driver PROPERTIES EXPORT_NAME VynHwStatic)
target_include_directories(VynHw INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(vynhw_driver INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# A consumer that links with the C compiler (a project of C alone) gets no
# C++ runtime of its own: the installed static library names the one it was
# built with, as its pkg-config file does.
foreach(_runtime stdc++ m)
  target_link_libraries(vynhw_driver INTERFACE
    "$<INSTALL_INTERFACE:$<$<NOT:$<LINK_LANGUAGE:CXX>>:${_runtime}>>")
endforeach()

set(VYNHW_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VynHw)

install(TARGETS VynHw vynhw_driver EXPORT VynHwTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tools, where this platform builds them.
foreach(_tool vynhw vynhw-engine)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The protocol decoders for sigrok, where sigrok-cli and PulseView look for
# them under a prefix in XDG_DATA_DIRS (/usr/local/share and /usr/share by
# default).
if(TARGET vynhw_decoders)
  install(DIRECTORY ${VYNHW_DECODERS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/libsigrokdecode/decoders
    PATTERN __pycache__ EXCLUDE)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/VynHw.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The module-definition file: the ordinals a Windows caller of the DLL links by.
install(FILES ${VYNHW_DEF_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/VynHw)

install(EXPORT VynHwTargets NAMESPACE VynHw:: DESTINATION ${VYNHW_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VynHwConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VynHwConfig.cmake INSTALL_DESTINATION ${VYNHW_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VynHwConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VynHwConfig.cmake ${PROJECT_BINARY_DIR}/VynHwConfigVersion.cmake
  DESTINATION ${VYNHW_CMAKE_DIR})

# pkg-config: the shared library by default; --static adds what libVynHw.a
# needs besides, the C++ runtime and the threads.
set(VYNHW_PC_LIBS_PRIVATE "-lstdc++ -lm -pthread")
foreach(_library IN LISTS CMAKE_DL_LIBS)
  string(APPEND VYNHW_PC_LIBS_PRIVATE " -l${_library}")
endforeach()
# The file names its prefix relative to itself, so an installed tree can move.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VYNHW_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(VYNHW_PC_PREFIX "\${pcfiledir}/${_up}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vynhw.pc.in ${PROJECT_BINARY_DIR}/vynhw.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vynhw.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The manual pages are written beside the tools' option lists; installed when
# they are in the tree.
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/vynhw.1 ${PROJECT_SOURCE_DIR}/docs/man/vynhw-engine.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
# The guides go into the doc folder itself, pictures included; the README
# beside them links to them there rather than to docs/.
file(READ ${PROJECT_SOURCE_DIR}/README.md _readme)
string(REPLACE "](docs/" "](" _readme "${_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/README.md "${_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
install(FILES ${PROJECT_BINARY_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
  FILES_MATCHING PATTERN "*.md" PATTERN "*.cfg" PATTERN "*.scn" PATTERN "*.png"
  PATTERN "man" EXCLUDE)
