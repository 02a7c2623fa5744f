// Waiting for an open file to be written to: how a copy that cannot have a read lease sees a writer at work.
#pragma once

namespace glimbra::platform {

// Returns once the file open at `fd` is written to, its attributes change or a writer closes it, and at the latest
// after `timeout_ms`. It may return sooner for other reasons (where the system cannot watch the file it only waits),
// so the caller looks at the file again.
void await_file_change(int fd, int timeout_ms);

}  // namespace glimbra::platform
