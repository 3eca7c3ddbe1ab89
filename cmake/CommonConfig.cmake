# SPDX-License-Identifier: GPL-3.0-or-later
# One target that carries the standard, warnings and Qt's safety macros; every target links it.
add_library(zarn_common INTERFACE)
target_compile_features(zarn_common INTERFACE cxx_std_20)
target_compile_options(zarn_common INTERFACE -Wall -Wextra -Wpedantic -Wunused-parameter)
target_compile_definitions(zarn_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS)

option(ZARN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZARN_SANITIZE)
  # Any finding ends the program, so a test that meets one fails.
  target_compile_options(zarn_common INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zarn_common INTERFACE -fsanitize=address,undefined)
endif()

option(ZARN_FUZZ "Build the fuzz targets (needs clang)" OFF)
