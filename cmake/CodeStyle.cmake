# SPDX-License-Identifier: GPL-3.0-or-later
# Targets for the code style:
#   format        rewrites every C++ file of the tree with clang-format (.clang-format)
#   format-check  fails on the first file that clang-format would change (what CI runs)
#   tidy          runs clang-tidy (.clang-tidy) over every compiled file of the programs
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
find_program(RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14)

file(GLOB_RECURSE zarn_style_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/launcher/*.cpp ${CMAKE_SOURCE_DIR}/launcher/*.h
  ${CMAKE_SOURCE_DIR}/updater/*.cpp ${CMAKE_SOURCE_DIR}/updater/*.h
  ${CMAKE_SOURCE_DIR}/missionsearch/*.cpp ${CMAKE_SOURCE_DIR}/missionsearch/*.h
  ${CMAKE_SOURCE_DIR}/rartool/*.cpp ${CMAKE_SOURCE_DIR}/rartool/*.h
  ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
  ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)

if(CLANG_FORMAT)
  add_custom_target(format
    COMMAND ${CLANG_FORMAT} -i ${zarn_style_files}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "clang-format over the tree"
    VERBATIM)
  add_custom_target(format-check
    COMMAND ${CLANG_FORMAT} --dry-run --Werror ${zarn_style_files}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Checking the format of every C++ file"
    VERBATIM)
endif()

if(RUN_CLANG_TIDY)
  # The programs' own sources; tests and benchmarks follow the formatter only.
  add_custom_target(tidy
    COMMAND ${RUN_CLANG_TIDY} -quiet -p ${CMAKE_BINARY_DIR}
            "^${CMAKE_SOURCE_DIR}/(platform|launcher|updater|missionsearch|rartool|tools)/"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "clang-tidy over the programs"
    VERBATIM)
endif()
