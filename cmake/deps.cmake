# The libraries the program is built on, all from Debian packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
if(GLIMBRA_TESTS)
  find_package(GTest REQUIRED)
  # libssl serves https on loopback in the update tests; the program itself reaches https through libcurl.
  # XTest drives the pointer in the window tests that drag.
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
  set(GLIMBRA_TEST_DEPS OpenSSL::SSL PkgConfig::XTST)
endif()
if(GLIMBRA_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
  set(GLIMBRA_BENCH_DEPS benchmark::benchmark PkgConfig::VIPS)
endif()

set(GLIMBRA_CORE_DEPS
  nlohmann_json::nlohmann_json ZLIB::ZLIB OpenSSL::Crypto
  PkgConfig::BROTLI PkgConfig::PNG PkgConfig::JPEG
  PkgConfig::SODIUM PkgConfig::CURL PkgConfig::GIO)
set(GLIMBRA_SHELL_DEPS PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::SOUP)
