// CT-e page conversion: a saved CT-e consultation page in, CT-e XML out.
#pragma once

#include <string>

namespace ZemoPagrelCTe {

// The CT-e XML of the decoded (Windows-1252) page; raises an Exception when the page can't be
// converted.
std::string CTePageToXml(const std::string& page);

}  // namespace ZemoPagrelCTe
