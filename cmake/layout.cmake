# The folders of src/ and the one direction of their dependencies.
#
# glimbra_folder(<folder> [USES <folder>...] [LIBS <target>...]) builds src/<folder>/*.cpp into the static
# library glimbra_<folder>, linked to the libraries of the folders it uses, which must be declared before it.
# glimbra_layout_check(<folder> [USES <folder>...]) declares a folder built some other way.
# Before anything compiles, cmake/check_layout.cmake checks that every folder includes only its own headers
# and those of the folders below it (what it uses, and what they use in turn), and that no folder of src/
# holding C++ is left undeclared.

set_property(GLOBAL PROPERTY GLIMBRA_LAYOUT_FOLDERS "")

function(glimbra_layout_check folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES")
  get_property(declared GLOBAL PROPERTY GLIMBRA_LAYOUT_FOLDERS)
  if(folder IN_LIST declared)
    message(FATAL_ERROR "src/${folder} is declared twice")
  endif()
  set(below ${ARG_USES})
  foreach(used ${ARG_USES})
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "src/${folder} uses src/${used}, which must be declared before it")
    endif()
    get_property(used_below GLOBAL PROPERTY GLIMBRA_LAYOUT_BELOW_${used})
    list(APPEND below ${used_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL APPEND PROPERTY GLIMBRA_LAYOUT_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY GLIMBRA_LAYOUT_BELOW_${folder} "${below}")
endfunction()

function(glimbra_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES;LIBS")
  glimbra_layout_check(${folder} USES ${ARG_USES})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(glimbra_${folder} STATIC ${sources})
  target_include_directories(glimbra_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  list(TRANSFORM ARG_USES PREPEND glimbra_)
  target_link_libraries(glimbra_${folder} PUBLIC ${ARG_USES} ${ARG_LIBS})
  add_dependencies(glimbra_${folder} layout_check)
  if(folder IN_LIST GLIMBRA_PCH_WITHOUT_JSON)
    glimbra_precompile(glimbra_${folder})
  else()
    glimbra_precompile(glimbra_${folder} JSON)
  endif()
  set_property(GLOBAL APPEND PROPERTY GLIMBRA_FOLDER_LIBRARIES ${folder})
  get_property(folders GLOBAL PROPERTY GLIMBRA_FOLDER_LIBRARIES)
  set(GLIMBRA_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

# Writes what each folder may include and adds the check, once every folder is declared.
function(glimbra_layout_finish)
  get_property(declared GLOBAL PROPERTY GLIMBRA_LAYOUT_FOLDERS)
  set(map "set(LAYOUT_FOLDERS ${declared})\n")
  foreach(folder ${declared})
    get_property(below GLOBAL PROPERTY GLIMBRA_LAYOUT_BELOW_${folder})
    string(APPEND map "set(LAYOUT_BELOW_${folder} ${below})\n")
  endforeach()
  set(map_file ${CMAKE_BINARY_DIR}/layout_map.cmake)
  file(CONFIGURE OUTPUT ${map_file} CONTENT "${map}")
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/layout_check.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DMAP=${map_file} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layout.cmake
    DEPENDS ${checked} ${map_file} ${CMAKE_SOURCE_DIR}/cmake/check_layout.cmake
    COMMENT "Checking the folders' includes"
    VERBATIM)
  add_custom_target(layout_check DEPENDS ${stamp})
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL glimbra_layout_finish)
