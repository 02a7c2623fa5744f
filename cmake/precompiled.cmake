# Precompiled headers. Most units include the same standard headers and, above the bottom folders, the JSON
# type, whose templates cost more to parse and instantiate than the unit's own code; precompiled once per
# target (once for all the test programs), they are paid for once. GLIMBRA_PCH=OFF builds without them.
option(GLIMBRA_PCH "Precompile the common headers" ON)

set(GLIMBRA_PCH_STANDARD <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
                         <optional> <string> <string_view> <utility> <variant> <vector>)
# The folders whose units seldom read JSON get the standard headers alone.
set(GLIMBRA_PCH_WITHOUT_JSON base text platform decode embedded index thumbnails)

if(GLIMBRA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without the time stamp a precompiled header is the same file each time, so ccache can reuse what uses it.
  add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# glimbra_precompile(<target> [JSON] [HEADERS <header>...])
function(glimbra_precompile target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "JSON" "" "HEADERS")
  if(NOT GLIMBRA_PCH)
    return()
  endif()
  set(headers ${GLIMBRA_PCH_STANDARD} ${ARG_HEADERS})
  if(ARG_JSON)
    list(APPEND headers [["base/json.h"]])
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Every target in `targets` uses the precompiled header of `first`, which must share their compile options.
function(glimbra_precompile_shared first)
  if(NOT GLIMBRA_PCH)
    return()
  endif()
  foreach(target ${ARGN})
    if(NOT target STREQUAL first)
      target_precompile_headers(${target} REUSE_FROM ${first})
    endif()
  endforeach()
endfunction()
