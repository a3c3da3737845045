// NF-e page conversion: a saved NF-e consultation page in, NF-e XML out.
#pragma once

#include <string>

namespace ZemoPagrel {

// The NF-e XML of the decoded (Windows-1252) page; raises an Exception when the page can't be
// converted.
std::string NFePageToXml(const std::string& page);

}  // namespace ZemoPagrel
