#include "foundation/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace rtl {
namespace {

// The large-page size of the machines this runs on; a smaller buffer gains nothing.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::size_t kWorthAdvising = 2 * kLargePage;

}  // namespace

void ReserveLarge(std::string& text, std::size_t size) {
  text.reserve(size);
  if (text.capacity() < kWorthAdvising) return;
  // Each small page of a buffer is mapped and zeroed by the system at its first touch, which on
  // a virtual machine costs as much as converting the bytes it holds; a large page is mapped
  // once for 512 of them. Only the whole large pages inside the room are advised, so nothing
  // outside the text's own memory changes.
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + text.capacity()) & ~(kLargePage - 1);
  // A refusal (no large pages, an older system) leaves ordinary pages, which is no failure.
  if (to > from) static_cast<void>(::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE));
}

}  // namespace rtl
