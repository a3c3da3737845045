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

}  // namespace rtl
