#include "foundation/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace rtl {
namespace {

// The large-page size of the machines this runs on; a smaller buffer gains nothing.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::size_t kWorthAdvising = 2 * kLargePage;

// The whole large pages inside [start, start + size) get the hint; nothing outside changes.
void AdviseLargePages(const void* start, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t from = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (begin + size) & ~(kLargePage - 1);
  // A refusal (no large pages, an older system) leaves ordinary pages, which is no failure.
  if (to > from) static_cast<void>(::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE));
}

}  // namespace

void ReserveLarge(std::string& text, std::size_t size) {
  text.reserve(size);
  if (text.capacity() < kWorthAdvising) return;
  // Each small page of a buffer is mapped and zeroed by the system at its first touch, which on
  // a virtual machine costs as much as converting the bytes it holds; a large page is mapped
  // once for 512 of them. Only the whole large pages inside the room are advised, so nothing
  // outside the text's own memory changes.
  AdviseLargePages(text.data(), text.capacity());
}

void PrepareHeapForLargeJob(std::size_t bytes) {
  // Every allocation from the heap (none mapped apart, so that a freed buffer stays reusable),
  // and nothing given back to the system before the end.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  if (bytes < kWorthAdvising) return;
  // Freed at once, the block joins the heap's free top, which the allocations that follow are
  // carved from; only the pages they touch become memory of the process.
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  AdviseLargePages(block, bytes);
  std::free(block);
}

}  // namespace rtl
