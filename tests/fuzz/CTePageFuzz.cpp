// CT-e page conversion on hostile saved pages.
#include "converter/PagrelCTe.h"
#include "tests/fuzz/PageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zemofuzz::FuzzPage(data, size, [](const std::string& page) { return ZemoPagrelCTe::CTePageToXml(page); });
}
