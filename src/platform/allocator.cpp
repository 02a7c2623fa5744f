#include "platform/allocator.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

// Whether AddressSanitizer's allocator serves this build (clang says so by feature, GCC by a macro).
#if defined(__SANITIZE_ADDRESS__)
#define GLIMBRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMBRA_ADDRESS_SANITIZER 1
#endif
#endif

namespace glimbra::platform {

namespace {

constexpr int kArenas = 2;
// A transparent huge page: 2 MiB on x86-64, and on ARM with 4 KiB pages.
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

}  // namespace

void limit_allocator_arenas() { ::mallopt(M_ARENA_MAX, kArenas); }

void release_free_memory() {
  // Under AddressSanitizer its own allocator serves every allocation and the C library's arenas are left as they
  // were set up; walking them from several threads at once has crashed inside malloc_trim there.
#ifndef GLIMBRA_ADDRESS_SANITIZER
  ::malloc_trim(0);
#endif
}

void prefer_huge_pages(void* data, size_t size) {
  const uintptr_t skip = (kHugePage - reinterpret_cast<uintptr_t>(data) % kHugePage) % kHugePage;
  if (size <= skip) return;
  const size_t whole = (size - skip) / kHugePage * kHugePage;
  if (whole > 0) ::madvise(static_cast<char*>(data) + skip, whole, MADV_HUGEPAGE);
}

}  // namespace glimbra::platform
