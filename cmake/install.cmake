# Installing the program as a desktop program, and the self-contained folder that updates replace.
#
# `cmake --install` (make install) puts under the prefix: bin/glimbra-pro; the PDF helper in
# libexec/glimbra-pro/, where the program looks when it is not beside it (src/decode/pdf_helpers.cpp); the
# launcher (naming bin/glimbra-pro by its full path), the AppStream metadata and the icon in the hicolor theme, at every size docks and switchers ask for;
# and share/glimbra-pro/installed-files, the list of all of these that `make uninstall` removes.
# `cmake --install --component bundle` (make bundle) makes the self-contained folder instead: both executables,
# the icons the window looks up beside its executable, and the marker that lets the updater replace the folder.
# Either way the executables are stripped: the debug information stays with the build's own executables.
set(GLIMBRA_APP_ID com.glimapp.GlimbraPro)
# AppStream wants its component ids in lower case; the launcher, the window and the folders keep the app id.
set(GLIMBRA_COMPONENT_ID com.glimapp.glimbrapro)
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

# The AppStream metadata says what this build does: the addresses it was given, and whether it shares anything
# with its publisher (anonymous statistics, update checks: data that does not identify the user).
set(GLIMBRA_METAINFO_URLS "")
foreach(kind homepage bugtracker)
  if(kind STREQUAL "homepage")
    set(address "${GLIMBRA_HOMEPAGE}")
  else()
    set(address "${GLIMBRA_BUG_TRACKER}")
  endif()
  if(address STREQUAL "")
    continue()
  endif()
  if(NOT address MATCHES "^https://[^ <>\"]+$")
    message(FATAL_ERROR "The ${kind} address must be an https address: ${address}")
  endif()
  string(REPLACE "&" "&amp;" address "${address}")
  string(APPEND GLIMBRA_METAINFO_URLS "  <url type=\"${kind}\">${address}</url>\n")
endforeach()
if(GLIMBRA_ANALYTICS_ENDPOINT MATCHES "^https://" OR NOT GLIMBRA_UPDATE_ENDPOINT STREQUAL "")
  set(GLIMBRA_METAINFO_CONTENT_RATING [[  <content_rating type="oars-1.1">
    <content_attribute id="social-info">mild</content_attribute>
  </content_rating>]])
else()
  set(GLIMBRA_METAINFO_CONTENT_RATING [[  <content_rating type="oars-1.1"/>]])
endif()
# The developer in the form the system's AppStream reads: its 1.0 has a developer block with an id and calls the
# older developer_name deprecated, which AppStream before 1.0 (Debian 12 has 0.16) reads alone and does not know
# the block.
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND ${APPSTREAMCLI} --version OUTPUT_VARIABLE appstream_version_text)
string(REGEX MATCH "[0-9]+(\\.[0-9]+)*" appstream_version "${appstream_version_text}")
if(appstream_version VERSION_GREATER_EQUAL 1.0)
  set(GLIMBRA_METAINFO_DEVELOPER [[  <developer id="com.glimapp">
    <name>Glimapp</name>
  </developer>]])
else()
  set(GLIMBRA_METAINFO_DEVELOPER [[  <developer_name>Glimapp</developer_name>]])
endif()
set(GLIMBRA_METAINFO ${CMAKE_BINARY_DIR}/desktop/${GLIMBRA_COMPONENT_ID}.metainfo.xml)
configure_file(${GLIMBRA_DESKTOP_DIR}/${GLIMBRA_COMPONENT_ID}.metainfo.xml.in ${GLIMBRA_METAINFO} @ONLY)

# Set before the executables' rules, which strip when it is on.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)" ALL_COMPONENTS)

install(TARGETS glimbra-pro RUNTIME DESTINATION bin)
install(TARGETS glimbra-pdf-helper RUNTIME DESTINATION libexec/glimbra-pro)
# The launcher names the executable by its full path, which only the install knows (cmake/install_launcher.cmake).
install(CODE "
  set(GLIMBRA_LAUNCHER_TEMPLATE [[${GLIMBRA_DESKTOP_DIR}/${GLIMBRA_APP_ID}.desktop]])
  set(GLIMBRA_LAUNCHER_NAME [[${GLIMBRA_APP_ID}.desktop]])
  include([[${CMAKE_SOURCE_DIR}/cmake/install_launcher.cmake]])")
install(FILES ${GLIMBRA_METAINFO} DESTINATION share/metainfo)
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
