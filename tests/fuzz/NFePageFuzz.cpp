// NF-e page conversion on hostile saved pages.
#include "nfe/Pagrel.h"
#include "tests/fuzz/PageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zemofuzz::FuzzPage(data, size, [](const std::string& page) { return ZemoPagrel::NFePageToXml(page); });
}
