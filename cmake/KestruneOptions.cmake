# Build options; every one carries the project prefix.
option(KESTRUNE_BUILD_TESTS "Build the GoogleTest suite" ON)
option(KESTRUNE_BUILD_BENCHMARKS "Build the Google Benchmark programs" OFF)
option(KESTRUNE_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
option(KESTRUNE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KESTRUNE_TSAN "Build with ThreadSanitizer (the test command builds only the threaded tests so)" OFF)
option(KESTRUNE_WERROR "Treat warnings as errors" OFF)
# The second deliverable: the same sources with an EGL context and OpenGL ES 2
# in place of GLX, desktop OpenGL and GLEW. A build folder is one or the other.
option(KESTRUNE_GLES "Build kestrune-gles: EGL and OpenGL ES 2 instead of GLX and desktop OpenGL" OFF)
if(KESTRUNE_GLES)
  add_compile_definitions(KESTRUNE_GLES)
endif()

# The game's web API. The address must be https and end in "/"; the default
# names no real server (.invalid never resolves), so a build that is not
# pointed at one sends nobody a password.
set(KESTRUNE_WEBAPI_URL "https://webapi.kestrune.invalid/" CACHE STRING "Base address of the web API (https, ending in /)")
set(KESTRUNE_WEBAPI_RETRIES 2 CACHE STRING "How often a web API request is sent again after a time-out")
set(KESTRUNE_WEBAPI_CA_FILE "" CACHE FILEPATH "Trusted certificates (PEM) for the web API; empty: the system's store")
if(NOT KESTRUNE_WEBAPI_URL MATCHES "^https://[^/]+(/.*)?/$")
  message(FATAL_ERROR "KESTRUNE_WEBAPI_URL must be an https:// address ending in /")
endif()
if(NOT KESTRUNE_WEBAPI_RETRIES MATCHES "^[0-9]+$")
  message(FATAL_ERROR "KESTRUNE_WEBAPI_RETRIES must be a whole number")
endif()

# The number the login-server request names this client build with.
set(KESTRUNE_LOGIN_CLIENT_ID 0 CACHE STRING "Client identification number of the login-server request (0 to 4294967295)")
if(NOT KESTRUNE_LOGIN_CLIENT_ID MATCHES "^[0-9]+$" OR KESTRUNE_LOGIN_CLIENT_ID GREATER 4294967295)
  message(FATAL_ERROR "KESTRUNE_LOGIN_CLIENT_ID must be a whole number from 0 to 4294967295")
endif()

# Scripts share one Lua state; past this much memory a script's allocation
# fails with the Lua error "not enough memory" instead of taking the machine.
set(KESTRUNE_LUA_MEMORY_LIMIT_MB 2048 CACHE STRING "The most memory the Lua state may hold while a script runs, in MiB")
if(NOT KESTRUNE_LUA_MEMORY_LIMIT_MB MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "KESTRUNE_LUA_MEMORY_LIMIT_MB must be a whole number above 0")
endif()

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

if(KESTRUNE_TSAN)
  if(KESTRUNE_SANITIZE OR KESTRUNE_BUILD_FUZZERS)
    message(FATAL_ERROR "KESTRUNE_TSAN cannot be combined with KESTRUNE_SANITIZE or KESTRUNE_BUILD_FUZZERS")
  endif()
  # -Wno-tsan: g++ warns that ThreadSanitizer does not model the fences in
  # Boost.Asio's handler calls; the locks around its queues order them anyway.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(KESTRUNE_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRUNE_BUILD_FUZZERS needs clang (libFuzzer)")
  endif()
  # Everything is instrumented for coverage; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
