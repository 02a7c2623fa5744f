// The text of an operating-system error as the page shows it: the system's reason, in English whatever the
// process's language, so the page can match it and say it in its own.
#pragma once

#include <string>
#include <system_error>

namespace glimbra::platform {

std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

// An errno value as an error code.
std::error_code os_error(int error_number);

// The error of the last failed system call (errno).
std::error_code last_os_error();

}  // namespace glimbra::platform
