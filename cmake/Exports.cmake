# Turns the list of exported names into the linker version script (ELF) and
# the module-definition file (Windows build), and refuses a list that is not
# 84 unique names in byte-wise order: the ordinals follow that order.

file(STRINGS ${VYNHW_EXPORTS_LIST} VYNHW_EXPORT_NAMES REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
list(LENGTH VYNHW_EXPORT_NAMES _vynhw_export_count)
if(NOT _vynhw_export_count EQUAL 84)
  message(FATAL_ERROR "exports.list holds ${_vynhw_export_count} names, not 84")
endif()

set(_vynhw_previous "")
foreach(_name IN LISTS VYNHW_EXPORT_NAMES)
  if(NOT _vynhw_previous STREQUAL "")
    string(COMPARE LESS "${_vynhw_previous}" "${_name}" _in_order)
    if(NOT _in_order)
      message(FATAL_ERROR "exports.list is not in byte-wise order at ${_name}")
    endif()
  endif()
  set(_vynhw_previous "${_name}")
endforeach()

set(VYNHW_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/VynHw.map)
set(VYNHW_DEF_FILE ${PROJECT_BINARY_DIR}/VynHw.def)

set(_map "VYNHW_1 {\n  global:\n")
set(_def "LIBRARY VynHw\nEXPORTS\n")
set(_ordinal 1)
foreach(_name IN LISTS VYNHW_EXPORT_NAMES)
  string(APPEND _map "    ${_name};\n")
  string(APPEND _def "    ${_name} @${_ordinal}\n")
  math(EXPR _ordinal "${_ordinal} + 1")
endforeach()
string(APPEND _map "  local:\n    *;\n};\n")

file(CONFIGURE OUTPUT ${VYNHW_VERSION_SCRIPT} CONTENT "${_map}")
file(CONFIGURE OUTPUT ${VYNHW_DEF_FILE} CONTENT "${_def}")
