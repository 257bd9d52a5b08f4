# skin_bitmaps(OUT_VAR TABLE file OUTPUT_DIR dir)
# Writes the bitmaps a table of tools/skin/skin_bitmaps.py names into dir
# at build time; OUT_VAR gets their paths, for a resource file's
# OBJECT_DEPENDS (give dir to the resource compiler as an include folder).
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(skin_bitmaps out)
  cmake_parse_arguments(A "" "TABLE;OUTPUT_DIR" "" ${ARGN})
  get_filename_component(table ${A_TABLE} ABSOLUTE)
  file(STRINGS ${table} lines)
  set(files)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX MATCH "^[^ \t]+" name "${line}")
    list(APPEND files ${A_OUTPUT_DIR}/${name})
  endforeach()
  set(script ${CMAKE_SOURCE_DIR}/tools/skin/skin_bitmaps.py)
  add_custom_command(OUTPUT ${files}
    COMMAND ${Python3_EXECUTABLE} ${script} ${table} ${A_OUTPUT_DIR}
    DEPENDS ${table} ${script}
    COMMENT "Skin bitmaps of ${A_TABLE}")
  set(${out} ${files} PARENT_SCOPE)
endfunction()
