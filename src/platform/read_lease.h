// Read leases, the Linux stand-in for the sharing lock another app keeps on a file it is writing: the system
// refuses one while any process has the file open for writing, and breaks it when one opens the file to write.
#pragma once

namespace glimbra::platform {

// Takes a read lease on `fd`, a descriptor opened for reading only: 0, or -1 with errno set. EAGAIN means the
// file is open for writing now; EINVAL, ENOTSUP, EACCES and the like mean no lease can be had here (a file
// system without leases, a file of another user). A process that opens the file for writing while the lease
// lasts is held back until it ends (at most the system's lease-break time) and is signalled to nobody: the
// holder asks `read_lease_broken`.
int take_read_lease(int fd);

// Whether a process asked to write to the file since the lease on `fd` was taken (or the lease is gone).
bool read_lease_broken(int fd);

}  // namespace glimbra::platform
