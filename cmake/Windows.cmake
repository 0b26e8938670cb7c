# The Windows build (mingw-w64, cmake/toolchains/): VynHw.dll with exactly the
# 84 exports of the module-definition file, by their ordinals, and the unit
# suite as a Windows program run under Wine.

# VynHw.dll, its import library libVynHw.dll.a, and nothing exported but the
# names of the .def file; the C++ and thread runtimes are linked in, so the
# DLL needs only system DLLs beside it.
function(vynhw_windows_dll target)
  target_sources(${target} PRIVATE ${VYNHW_DEF_FILE})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LINK_DEPENDS ${VYNHW_DEF_FILE})
  target_link_options(${target} PRIVATE -static -Wl,--no-undefined)
endfunction()
