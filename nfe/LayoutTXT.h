// The NF-e TXT layout description: one line per TXT record, naming the record and the order of
// its fields, as the generator's LayoutArquivoTXT expects it (namespace kivLayoutTXT).
#pragma once

#include <string>
#include <string_view>

namespace kivLayoutTXT {

// The layout of version "1.10" or "2.00" (compared exactly), every line upper-cased and followed
// by LF CR; the empty text for any other version.
std::string BuildLayoutTXT(std::string_view version);
// Appends `line` upper-cased (ASCII letters only), then LF and CR, to `text`.
void AppendLayoutLine(std::string& text, std::string_view line);

}  // namespace kivLayoutTXT
