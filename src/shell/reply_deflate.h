// The parked replies travel deflated: WebKit hands a scheme's body to the page a small piece at a time, so a
// snapshot of tens of megabytes arrives far sooner as the tenth of it that zlib leaves.
#pragma once

#include <string>
#include <string_view>

namespace glimbra::shell {

// `text` in zlib's format, which the page reads back with DecompressionStream("deflate"), at zlib's fastest level:
// the answering thread's time adds to the page's wait.
std::string deflate_text(std::string_view text);

}  // namespace glimbra::shell
