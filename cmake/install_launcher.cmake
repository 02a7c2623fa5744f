# Run by `cmake --install` (see install.cmake): puts the launcher in share/applications under the prefix, its Exec=
# naming the installed executable by its full path. The desktop then starts the program whether or not the
# prefix's bin is on PATH (~/.local/bin is added to it only at a login after the folder exists). The path is the
# prefix's, without DESTDIR, which only stages the files; it is known only now, as `--prefix` may change it.
#
# Given: GLIMBRA_LAUNCHER_TEMPLATE, the launcher with the bare `Exec=glimbra-pro`, and GLIMBRA_LAUNCHER_NAME.

# The executable as one argument of Exec=, in the desktop entry's own quoting: an argument with a reserved
# character goes in double quotes, with ", `, $ and \ escaped there; then the value's own escapes (\\, \n, \t, \r)
# apply, and a literal % is written %% (a lone % starts a field code).
function(glimbra_exec_argument path out)
  set(argument "${path}")
  string(ASCII 9 tab)
  string(ASCII 10 newline)
  string(ASCII 13 return)
  if(argument MATCHES "[] \"'\\\\><~|&;$*?#()`[]" OR argument MATCHES "[${tab}${newline}]")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    foreach(special "\"" "`" "$")
      string(REPLACE "${special}" "\\${special}" argument "${argument}")
    endforeach()
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "${newline}" "\\n" argument "${argument}")
  string(REPLACE "${tab}" "\\t" argument "${argument}")
  string(REPLACE "${return}" "\\r" argument "${argument}")
  string(REPLACE "%" "%%" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

file(READ "${GLIMBRA_LAUNCHER_TEMPLATE}" launcher)
set(bare "\nExec=glimbra-pro\n")
string(FIND "${launcher}" "${bare}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${GLIMBRA_LAUNCHER_TEMPLATE} has no line Exec=glimbra-pro to complete")
endif()
glimbra_exec_argument("${CMAKE_INSTALL_PREFIX}/bin/glimbra-pro" executable)
string(REPLACE "${bare}" "\nExec=${executable}\n" launcher "${launcher}")

set(installed "${CMAKE_INSTALL_PREFIX}/share/applications/${GLIMBRA_LAUNCHER_NAME}")
message(STATUS "Installing: $ENV{DESTDIR}${installed}")
file(WRITE "$ENV{DESTDIR}${installed}" "${launcher}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
