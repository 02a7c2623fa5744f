#include "platform/os_error.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

namespace glimbra::platform {

namespace {

// The C library's untranslated texts: the process's own messages follow whatever language GTK's dialogs were last
// asked to speak, which the page's catalogs could not recognise.
locale_t untranslated_locale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

std::string os_error_text(int error_number) {
  if (const locale_t locale = untranslated_locale()) return ::strerror_l(error_number, locale);
  return "Unknown error " + std::to_string(error_number);
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

std::error_code os_error(int error_number) { return {error_number, std::system_category()}; }

std::error_code last_os_error() { return os_error(errno); }

}  // namespace glimbra::platform
