# Installing the program as a desktop program, and the self-contained folder that updates replace.
#
# `cmake --install` (make install) puts under the prefix: bin/glimbra-pro; the PDF helper in
# libexec/glimbra-pro/, where the program looks when it is not beside it (src/decode/pdf_helpers.cpp); the
# launcher, the AppStream metadata and the icon in the hicolor theme, at every size docks and switchers ask for;
# and share/glimbra-pro/installed-files, the list of all of these that `make uninstall` removes.
# `cmake --install --component bundle` (make bundle) makes the self-contained folder instead: both executables,
# the icons the window looks up beside its executable, and the marker that lets the updater replace the folder.
# Either way the executables are stripped: the debug information stays with the build's own executables.
set(GLIMBRA_APP_ID com.glimapp.GlimbraPro)
set(GLIMBRA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)
set(GLIMBRA_ICON_SVG ${GLIMBRA_DESKTOP_DIR}/${GLIMBRA_APP_ID}.svg)
set(GLIMBRA_ICON_SIZES 16 24 32 48 64 128 256 512)

# The icons are drawn from the one SVG at build time, into icons/ beside the executables.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_files "")
foreach(size ${GLIMBRA_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${GLIMBRA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${GLIMBRA_ICON_SVG}
    DEPENDS ${GLIMBRA_ICON_SVG}
    VERBATIM)
  list(APPEND icon_files ${png})
endforeach()
set(scalable ${CMAKE_BINARY_DIR}/icons/hicolor/scalable/apps/${GLIMBRA_APP_ID}.svg)
add_custom_command(
  OUTPUT ${scalable}
  COMMAND ${CMAKE_COMMAND} -E copy ${GLIMBRA_ICON_SVG} ${scalable}
  DEPENDS ${GLIMBRA_ICON_SVG}
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${icon_files} ${scalable})

# Set before the executables' rules, which strip when it is on.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)" ALL_COMPONENTS)

install(TARGETS glimbra-pro RUNTIME DESTINATION bin)
install(TARGETS glimbra-pdf-helper RUNTIME DESTINATION libexec/glimbra-pro)
install(FILES ${GLIMBRA_DESKTOP_DIR}/${GLIMBRA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${GLIMBRA_DESKTOP_DIR}/${GLIMBRA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)
# Last: the list of what this install put in place, kept in the prefix itself, so `make uninstall` removes this
# install whatever became of the build folder, and installs to other prefixes keep their own lists. Paths are
# relative to the prefix.
install(CODE [[
  set(list_file "${CMAKE_INSTALL_PREFIX}/share/glimbra-pro/installed-files")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${list_file}")
  set(listed "")
  foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}" "${installed}")
    string(APPEND listed "${relative}\n")
  endforeach()
  message(STATUS "Installing: $ENV{DESTDIR}${list_file}")
  file(WRITE "$ENV{DESTDIR}${list_file}" "${listed}")
]])

install(TARGETS glimbra-pro glimbra-pdf-helper RUNTIME DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
install(FILES ${GLIMBRA_DESKTOP_DIR}/glimbra-pro.bundle DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
