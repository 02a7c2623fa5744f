#include "platform/message_language.h"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>

namespace glimbra::platform {

namespace {

// What LANGUAGE held when the program started.
std::string& environment_languages() {
  static std::string languages;
  return languages;
}

// "pt-BR" as gettext names it, "pt_BR"; nothing for a tag that is not a language and an optional region or script.
std::optional<std::string> gettext_language(const std::string& tag) {
  static const std::regex plain_tag("[a-z]{2,3}(-([A-Z]{2}|[A-Z][a-z]{3}))?");
  if (!std::regex_match(tag, plain_tag)) return std::nullopt;
  std::string name = tag;
  if (auto dash = name.find('-'); dash != std::string::npos) name[dash] = '_';
  return name;
}

}  // namespace

void prepare_message_language() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const char* languages = std::getenv("LANGUAGE");
  environment_languages() = languages ? languages : "";
  // Once LANGUAGE exists, setenv only swaps the pointer in its slot of the environment (glibc never frees the
  // strings it made), so another thread's getenv reads the old or the new text. Adding the variable later would
  // grow the environment's array under that reader. An empty LANGUAGE means the same as none to gettext.
  ::setenv("LANGUAGE", environment_languages().c_str(), 1);
  // gettext ignores LANGUAGE in the plain C locale; C.UTF-8 translates nothing either unless LANGUAGE asks.
  const char* messages = ::setlocale(LC_MESSAGES, nullptr);
  if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)) {
    ::setlocale(LC_MESSAGES, "C.UTF-8");
  }
}

void use_message_language(const std::string& language) {
  std::string languages = environment_languages();
  if (auto name = gettext_language(language)) languages = languages.empty() ? *name : *name + ":" + languages;
  const char* now = std::getenv("LANGUAGE");
  if (now && languages == now) return;
  ::setenv("LANGUAGE", languages.c_str(), 1);
  // Tells gettext that its cached translations are stale.
  ::textdomain(::textdomain(nullptr));
}

}  // namespace glimbra::platform
