# The key material the program deciphers its data files with is a setting of
# the build, never part of the sources. KESTRUNE_KEY_MATERIAL names a file
# written by scripts/key-material; without one, fresh random material is made
# once in the build directory and kept there, so that files enciphered by an
# earlier run of the same build stay readable.
set(KESTRUNE_KEY_MATERIAL "" CACHE FILEPATH "Key-material file (scripts/key-material); empty: generate one in the build directory")

if(KESTRUNE_KEY_MATERIAL)
  get_filename_component(KESTRUNE_KEY_MATERIAL_FILE "${KESTRUNE_KEY_MATERIAL}" ABSOLUTE)
  if(NOT EXISTS "${KESTRUNE_KEY_MATERIAL_FILE}")
    message(FATAL_ERROR "KESTRUNE_KEY_MATERIAL: no file '${KESTRUNE_KEY_MATERIAL_FILE}'")
  endif()
else()
  set(KESTRUNE_KEY_MATERIAL_FILE "${CMAKE_BINARY_DIR}/keymaterial.txt")
  if(NOT EXISTS "${KESTRUNE_KEY_MATERIAL_FILE}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/key-material generate "${KESTRUNE_KEY_MATERIAL_FILE}"
                    RESULT_VARIABLE _km_result)
    if(NOT _km_result EQUAL 0)
      file(REMOVE "${KESTRUNE_KEY_MATERIAL_FILE}")
      message(FATAL_ERROR "generating key material failed (openssl and xxd are needed)")
    endif()
    message(STATUS "Generated fresh key material: ${KESTRUNE_KEY_MATERIAL_FILE}")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTRUNE_KEY_MATERIAL_FILE}")

# One "name = hex" line per setting; each becomes a byte-array initialiser.
file(STRINGS "${KESTRUNE_KEY_MATERIAL_FILE}" _km_lines)
# loginToken is optional: material made before it existed gives 48 zero bytes.
foreach(_km_field IN ITEMS key:32 iv:16 message:64 keyXor:1 ivXor:1 messageXor:1 loginToken:48)
  string(REPLACE ":" ";" _km_pair "${_km_field}")
  list(GET _km_pair 0 _km_name)
  list(GET _km_pair 1 _km_bytes)
  set(_km_hex "")
  foreach(_km_line IN LISTS _km_lines)
    if(_km_line MATCHES "^[ \t]*${_km_name}[ \t]*=[ \t]*([0-9a-fA-F]+)[ \t]*$")
      set(_km_hex "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  if(_km_name STREQUAL "loginToken" AND _km_hex STREQUAL "")
    string(REPEAT "00" 48 _km_hex)
  endif()
  string(LENGTH "${_km_hex}" _km_len)
  math(EXPR _km_want "${_km_bytes} * 2")
  if(NOT _km_len EQUAL _km_want)
    message(FATAL_ERROR "${KESTRUNE_KEY_MATERIAL_FILE}: '${_km_name}' must be ${_km_bytes} bytes of hex")
  endif()
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1, " _km_array "${_km_hex}")
  string(REGEX REPLACE ", $" "" _km_array "${_km_array}")
  set(KM_${_km_name} "${_km_array}")
endforeach()

set(KESTRUNE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildkeymaterial.h.in ${KESTRUNE_GENERATED_DIR}/buildkeymaterial.h @ONLY)
