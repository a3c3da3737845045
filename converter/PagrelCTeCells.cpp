// Cell values of a consultation page as plain text. The reduction copies cells raw, so a value
// may still hold the portal's markup (spans around key groups, line breaks) and character
// references (&nbsp; in empty cells, &amp; in names); none of that may reach the document.
#include <array>
#include <cstdint>

#include "converter/PagrelCTe.h"
#include "converter/PagrelCTePage.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"

namespace ZemoPagrelCTe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct NamedReference {
  std::string_view name;
  char32_t codePoint;
};

// The Latin-1 references, in code-point order from U+00A0.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The other references a page may use for characters Windows-1252 holds.
constexpr std::array<NamedReference, 28> kOtherNames = {{
    {"amp", U'&'},         {"lt", U'<'},          {"gt", U'>'},          {"quot", U'"'},
    {"apos", U'\''},       {"euro", U'\u20AC'},   {"sbquo", U'\u201A'},  {"fnof", U'\u0192'},
    {"bdquo", U'\u201E'},  {"hellip", U'\u2026'}, {"dagger", U'\u2020'}, {"Dagger", U'\u2021'},
    {"circ", U'\u02C6'},   {"permil", U'\u2030'}, {"Scaron", U'\u0160'}, {"lsaquo", U'\u2039'},
    {"OElig", U'\u0152'},  {"lsquo", U'\u2018'},  {"rsquo", U'\u2019'},  {"ldquo", U'\u201C'},
    {"rdquo", U'\u201D'},  {"bull", U'\u2022'},   {"ndash", U'\u2013'},  {"mdash", U'\u2014'},
    {"tilde", U'\u02DC'},  {"trade", U'\u2122'},  {"scaron", U'\u0161'}, {"oelig", U'\u0153'},
}};

// The longest reference name above, to bound the search for the closing ";".
constexpr std::size_t kLongestName = 8;

bool FindNamed(std::string_view name, char32_t& codePoint) {
  for (std::size_t i = 0; i < kLatin1Names.size(); ++i)
    if (kLatin1Names[i] == name) {
      codePoint = static_cast<char32_t>(0xA0 + i);
      return true;
    }
  for (const NamedReference& r : kOtherNames)
    if (r.name == name) {
      codePoint = r.codePoint;
      return true;
    }
  return false;
}

// "#233" or "#xE9" as a code point; false for anything else, for 0 and beyond U+10FFFF.
bool ReadNumeric(std::string_view body, char32_t& codePoint) {
  if (body.size() < 2 || body[0] != '#') return false;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return false;
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (value == 0 || value > 0x10FFFF) return false;
  codePoint = value;
  return true;
}

// The character of the reference starting at `at` (an "&"); `length` receives its length.
bool ReadReference(std::string_view text, std::size_t at, char& character, std::size_t& length) {
  const std::size_t semicolon = text.substr(at + 1, kLongestName + 1).find(';');
  if (semicolon == npos || semicolon == 0) return false;
  const std::string_view body = text.substr(at + 1, semicolon);
  char32_t codePoint = 0;
  if (!ReadNumeric(body, codePoint) && !FindNamed(body, codePoint)) return false;
  character = static_cast<char>(text1252::FromUnicode(codePoint));
  length = semicolon + 2;
  return true;
}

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

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
         static_cast<unsigned char>(c) == 0xA0;
}

}  // namespace

std::string CellText(std::string_view raw) {
  // First the markup goes, then the references are decoded: "&lt;b&gt;" is text, not a tag.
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

  std::string result;
  result.reserve(plain.size());
  bool pendingBlank = false;
  for (std::size_t i = 0; i < plain.size();) {
    char c = plain[i];
    std::size_t length = 1;
    if (c == '&') ReadReference(plain, i, c, length);
    i += length;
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
