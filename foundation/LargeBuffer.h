// Room for a text of megabytes (a saved page, its reduction, a written document), made so that
// filling it costs the process few page faults.
#pragma once

#include <cstddef>
#include <string>

namespace rtl {

// Reserves room for `size` characters in `text` and, from a few megabytes on, asks the system
// to back that room with large pages. Only a hint: where the system keeps none, the room is
// ordinary memory, and nothing is touched that the text would not touch itself.
void ReserveLarge(std::string& text, std::size_t size);

// For a program that does one large job and ends (never for a library's callers): the allocator
// keeps what is freed, and its heap grows at once by `bytes`, with the large-page hint, left free
// for the allocations that follow. Buffers of tens of megabytes freed one after the other, and
// the hundreds of thousands of small objects made meanwhile, then reuse memory mapped once
// instead of having the system map and zero it page by page.
void PrepareHeapForLargeJob(std::size_t bytes);

}  // namespace rtl
