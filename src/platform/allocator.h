// The C library's allocator: how many arenas the process keeps, freed memory handed back to the system, and large
// buffers backed by huge pages.
#pragma once

#include <cstddef>

namespace glimbra::platform {

// Caps the allocator at two arenas for the rest of the process. Call it first thing in main, before any thread
// starts. The scan starts its probe threads afresh for every pass and the thumbnail workers come and go; left
// alone, the allocator gives threads up to eight arenas per processor, each holding its own free lists and
// partly used pages, so the resident memory climbs with every rescan. Two arenas keep it near the first scan's
// (measured by bench/scan) at no measurable cost in scan time: the workers spend their time in system calls.
void limit_allocator_arenas();

// Gives the free pages of every arena back to the system.
void release_free_memory();

// Asks the system to back the whole huge pages inside a large buffer not yet written with huge pages. Tens of
// megabytes of fresh memory otherwise fault in page by page as they are written, and on a virtual machine those
// faults cost several times the writing itself. Only a hint: without transparent huge pages nothing changes.
void prefer_huge_pages(void* data, size_t size);

}  // namespace glimbra::platform
