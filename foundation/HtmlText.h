// Text of saved web pages: the character references a page writes instead of characters, read
// into the Windows-1252 bytes the rest of the library works with. Both page readers decode
// through here, so a cell and an entry never disagree about what a reference stands for.
#pragma once

#include <string>
#include <string_view>

namespace htmltext {

// Named ("&amp;", "&eacute;", "&euro;", ...) and numeric ("&#233;", "&#xE9;") references decoded
// in one pass, the text a reference gives never read again ("&amp;lt;" gives "&lt;"). Names are
// case-sensitive and only those of characters Windows-1252 holds are known. Numeric ones: 128 to
// 159 give the Windows-1252 character of that byte, as browsers show them; a control character
// (1 to 31) gives a blank; one the code page lacks gives its near character or '?'. Unknown
// names, malformed references and numbers that are no character (0, surrogates, beyond
// U+10FFFF) stay as written.
std::string DecodeReferences(std::string_view text);

}  // namespace htmltext
