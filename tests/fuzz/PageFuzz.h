// The converter's road for one saved page, shared by the page targets: the bytes are loaded as
// lines and decoded from UTF-8 as the program does, the page is converted, and what would be
// saved (the document in UTF-8, line breaks made CR LF) must be well-formed XML. A page the converter refuses is fine as long as it says so
// with the library's exception.
#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"

namespace zemofuzz {

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// True when libxml2 reads the text as a well-formed document.
inline bool IsWellFormedXml(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "page.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlFreeDoc(doc);
  return true;
}

template <typename Converter>
int FuzzPage(const std::uint8_t* data, std::size_t size, Converter convert) {
  TStringList lines;
  lines.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<std::string> page = text1252::FromUtf8Lax(lines.Text());
  if (!page) return 0;  // the program refuses such a page before any converter sees it

  std::string xml;
  try {
    xml = convert(*page);
  } catch (const Exception&) {
    return 0;
  }
  // Saved as UTF-8 through a line list, exactly as the program writes the file.
  TStringList saved;
  saved.SetText(text1252::ToUtf8(xml));
  // ZEMO_FUZZ_DUMP=1 shows what would be saved, to look into a finding.
  if (std::getenv("ZEMO_FUZZ_DUMP")) std::fwrite(saved.Text().data(), 1, saved.Text().size(), stderr);
  Check(IsWellFormedXml(saved.Text()));
  return 0;
}

}  // namespace zemofuzz
