# `format` rewrites every C++ source in place; `format-check` fails on any
# file clang-format would change. Both use the tree's .clang-format.
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
if(NOT CLANG_FORMAT)
  message(STATUS "clang-format not found: no format targets")
  return()
endif()

set(format_script ${CMAKE_SOURCE_DIR}/scripts/format)
add_custom_target(format
  COMMAND ${CMAKE_COMMAND} -E env CLANG_FORMAT=${CLANG_FORMAT} ${format_script}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "clang-format -i on src tests tools bench"
  VERBATIM)
add_custom_target(format-check
  COMMAND ${CMAKE_COMMAND} -E env CLANG_FORMAT=${CLANG_FORMAT} ${format_script} --check
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "clang-format --dry-run --Werror on src tests tools bench"
  VERBATIM)
