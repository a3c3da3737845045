// Cell values of a consultation page as plain text. The reduction copies cells raw, so a value
// may still hold the portal's markup (spans around key groups, line breaks) and character
// references (&nbsp; in empty cells, &amp; in names); none of that may reach the document.
#include "converter/PagrelCTe.h"
#include "converter/PagrelCTePage.h"
#include "foundation/HtmlText.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace ZemoPagrelCTe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// "<" starting a tag: followed by a letter, "/", "!" or "?".
bool StartsTag(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return false;
  const char next = text[at + 1];
  return ZemoUtil::IsAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

// Tags that break a line; they separate words the way the page shows them.
bool IsLineBreakTag(std::string_view tag) {
  const std::size_t from = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
  const std::string name = rtl::LowerCase(tag.substr(0, tag.find_first_of(" \t\r\n/>", from)));
  return name == "<br" || name == "<p" || name == "</p" || name == "<div" || name == "</div" ||
         name == "<li" || name == "<tr";
}

// Markup or a character reference: only then does a cell need more than its blanks collapsed.
bool HasMarkupOrReference(std::string_view raw) {
  for (const char c : raw)
    if (c == '<' || c == '&') return true;
  return false;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
         static_cast<unsigned char>(c) == 0xA0;
}

}  // namespace

std::string CellText(std::string_view raw) {
  // First the markup goes, then the references are decoded: "&lt;b&gt;" is text, not a tag.
  // Most cells hold neither (a page may have hundreds of thousands of key cells), and only
  // their blanks change.
  std::string decoded;
  std::string_view text = raw;
  if (HasMarkupOrReference(raw)) {
    std::string plain;
    plain.reserve(raw.size());
    bool noClosingLeft = false;  // no ">" after some "<": none after any later one either
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] == '<' && !noClosingLeft && StartsTag(raw, i)) {
        const std::size_t close = raw.find('>', i);
        if (close != npos) {
          if (IsLineBreakTag(raw.substr(i, close - i + 1))) plain.push_back(' ');
          i = close + 1;
          continue;
        }
        noClosingLeft = true;
      }
      plain.push_back(raw[i++]);
    }
    text = decoded = htmltext::DecodeReferences(plain);
  }

  std::string result;
  result.reserve(text.size());
  bool pendingBlank = false;
  for (const char c : text) {
    if (IsBlank(c)) {
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank) result.push_back(' ');
    pendingBlank = false;
    result.push_back(c);
  }
  return result;
}

std::string CellDigits(std::string_view raw) {
  // Blanks are all CellText would change in such a cell, and they are no digits.
  return ZemoUtil::OnlyDigits(HasMarkupOrReference(raw) ? std::string_view(CellText(raw)) : raw);
}

std::string CellValue(std::string_view tag, std::string_view text) {
  return CellText(TagValue(tag, text));
}

void SplitStreetAndNumber(std::string_view address, std::string& street, std::string& number) {
  static constexpr std::string_view kNoNumber = "SEM NUMERO";
  const std::size_t comma = address.rfind(',');
  number = comma == npos ? std::string() : rtl::Trim(address.substr(comma + 1));
  if (comma != npos) address = address.substr(0, comma);
  street = rtl::Trim(address);
  if (number.empty()) number = kNoNumber;
}

}  // namespace ZemoPagrelCTe
