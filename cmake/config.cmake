# Compiles config/glimbra.json into the program library: the program's configuration is fixed at build time.
set(GLIMBRA_CONFIG_JSON ${CMAKE_SOURCE_DIR}/config/glimbra.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLIMBRA_CONFIG_JSON})
file(READ ${GLIMBRA_CONFIG_JSON} GLIMBRA_CONFIG_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/cmake/configuration.cpp.in ${CMAKE_BINARY_DIR}/generated/configuration.cpp @ONLY)
target_sources(glimbra_program PRIVATE ${CMAKE_BINARY_DIR}/generated/configuration.cpp)
