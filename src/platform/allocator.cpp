#include "platform/allocator.h"

#include <malloc.h>

namespace glimbra::platform {

namespace {

constexpr int kArenas = 2;

}  // namespace

void limit_allocator_arenas() { ::mallopt(M_ARENA_MAX, kArenas); }

void release_free_memory() { ::malloc_trim(0); }

}  // namespace glimbra::platform
