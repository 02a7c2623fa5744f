# Builds the page with Vite and turns its output into the embedded, Brotli-compressed file table.
file(GLOB_RECURSE PAGE_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/app/*
  ${CMAKE_SOURCE_DIR}/public/*)
set(PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(
  OUTPUT ${PAGE_STAMP}
  COMMAND npm run --silent build -- --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
  DEPENDS ${PAGE_INPUTS} ${CMAKE_SOURCE_DIR}/vite.config.ts ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building the page"
  VERBATIM)
add_custom_target(page DEPENDS ${PAGE_STAMP})
set(EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_web_files.cpp)
add_custom_command(
  OUTPUT ${EMBEDDED_CPP}
  COMMAND node ${CMAKE_SOURCE_DIR}/scripts/gen-embedded.mjs ${CMAKE_SOURCE_DIR}/dist ${EMBEDDED_CPP}
  DEPENDS ${PAGE_STAMP} ${CMAKE_SOURCE_DIR}/scripts/gen-embedded.mjs
  COMMENT "Embedding the page"
  VERBATIM)
set(GLIMBRA_EMBEDDED_SOURCES ${EMBEDDED_CPP})
