#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace wl::util {

// Memory for large, long-lived tables, on huge pages where the kernel grants them on request.
// A fleet's old files fill hundreds of megabytes once read in; faulting that in 4 KB at a time
// costs more than copying it, and every random lookup into it would miss the TLB as well.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Released with std::free. Blocks below one huge page come from malloc as usual.
inline void* AllocateLarge(std::size_t bytes) {
  if (bytes < kHugePageBytes) {
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
  }
  const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* block = std::aligned_alloc(kHugePageBytes, rounded);
  if (block == nullptr) throw std::bad_alloc();
  (void)::madvise(block, rounded, MADV_HUGEPAGE);  // advice: refused on some kernels, harmless
  return block;
}

template <typename T>
struct HugePageAllocator {
  // The names the standard's Allocator requirements ask for.
  // NOLINTBEGIN(readability-identifier-naming)
  using value_type = T;
  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t) { std::free(block); }
  // NOLINTEND(readability-identifier-naming)
  friend bool operator==(HugePageAllocator, HugePageAllocator) { return true; }
};

struct FreeLarge {
  void operator()(char* block) const { std::free(block); }
};

}  // namespace wl::util
