# Build options; every one carries the project prefix.
option(KESTRUNE_BUILD_TESTS "Build the GoogleTest suite" ON)
option(KESTRUNE_BUILD_BENCHMARKS "Build the Google Benchmark programs" OFF)
option(KESTRUNE_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
option(KESTRUNE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KESTRUNE_WERROR "Treat warnings as errors" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(kestrune_flags INTERFACE)
target_compile_options(kestrune_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(KESTRUNE_WERROR)
  target_compile_options(kestrune_flags INTERFACE -Werror)
endif()

if(KESTRUNE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_san})
  add_link_options(-fsanitize=address,undefined)
endif()

if(KESTRUNE_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRUNE_BUILD_FUZZERS needs clang (libFuzzer)")
  endif()
  # Everything is instrumented for coverage; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
