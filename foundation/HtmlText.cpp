#include "foundation/HtmlText.h"

#include <charconv>
#include <cstdint>

#include "foundation/Text1252.h"

namespace htmltext {

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct NamedReference {
  std::string_view name;  // between "&" and ";"
  char32_t codePoint;
};

// The named references whose character Windows-1252 holds; others stay undecoded, since the
// text could only carry them as a question mark.
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
    {"nbsp", 0xA0}, {"iexcl", 0xA1}, {"cent", 0xA2}, {"pound", 0xA3}, {"curren", 0xA4},
    {"yen", 0xA5}, {"brvbar", 0xA6}, {"sect", 0xA7}, {"uml", 0xA8}, {"copy", 0xA9},
    {"ordf", 0xAA}, {"laquo", 0xAB}, {"not", 0xAC}, {"shy", 0xAD}, {"reg", 0xAE},
    {"macr", 0xAF}, {"deg", 0xB0}, {"plusmn", 0xB1}, {"sup2", 0xB2}, {"sup3", 0xB3},
    {"acute", 0xB4}, {"micro", 0xB5}, {"para", 0xB6}, {"middot", 0xB7}, {"cedil", 0xB8},
    {"sup1", 0xB9}, {"ordm", 0xBA}, {"raquo", 0xBB}, {"frac14", 0xBC}, {"frac12", 0xBD},
    {"frac34", 0xBE}, {"iquest", 0xBF}, {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},
    {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Aring", 0xC5}, {"AElig", 0xC6}, {"Ccedil", 0xC7},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA}, {"Euml", 0xCB}, {"Igrave", 0xCC},
    {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Iuml", 0xCF}, {"ETH", 0xD0}, {"Ntilde", 0xD1},
    {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"times", 0xD7}, {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"THORN", 0xDE}, {"szlig", 0xDF}, {"agrave", 0xE0},
    {"aacute", 0xE1}, {"acirc", 0xE2}, {"atilde", 0xE3}, {"auml", 0xE4}, {"aring", 0xE5},
    {"aelig", 0xE6}, {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},
    {"euml", 0xEB}, {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iuml", 0xEF},
    {"eth", 0xF0}, {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4},
    {"otilde", 0xF5}, {"ouml", 0xF6}, {"divide", 0xF7}, {"oslash", 0xF8}, {"ugrave", 0xF9},
    {"uacute", 0xFA}, {"ucirc", 0xFB}, {"uuml", 0xFC}, {"yacute", 0xFD}, {"thorn", 0xFE},
    {"yuml", 0xFF}, {"OElig", 0x152}, {"oelig", 0x153}, {"Scaron", 0x160}, {"scaron", 0x161},
    {"Yuml", 0x178}, {"fnof", 0x192}, {"circ", 0x2C6}, {"tilde", 0x2DC}, {"ndash", 0x2013},
    {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022}, {"hellip", 0x2026}, {"permil", 0x2030},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC}, {"trade", 0x2122},
};

// The longest reference worth looking at between "&" and ";": "#x" and seven hex digits, longer
// than any name above. Bounding the search for the ";" keeps a page full of bare "&" from being
// rescanned at each of them.
constexpr std::size_t kMaxReferenceLength = 9;

// The byte a numeric reference stands for; false when it is not a character.
bool NumericReferenceByte(std::string_view digits, int base, char& byte) {
  // Seven digits reach beyond U+10FFFF in either base and cannot overflow the value.
  if (digits.empty() || digits.size() > 7) return false;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  if (value < 32) {
    // A control character has no place in a document's text and would split a reader's entry;
    // it reads as the blank it renders as.
    byte = ' ';
  } else if (value >= 0x80 && value <= 0x9F) {
    // Browsers read these as the Windows-1252 characters of the same bytes.
    byte = static_cast<char>(value);
  } else {
    byte = static_cast<char>(text1252::FromUnicode(value));
  }
  return true;
}

// The byte of the reference "&...;" that `reference` holds (without "&" and ";").
bool ReferenceByte(std::string_view reference, char& byte) {
  if (reference.size() >= 2 && reference[0] == '#') {
    if (reference[1] == 'x' || reference[1] == 'X') return NumericReferenceByte(reference.substr(2), 16, byte);
    return NumericReferenceByte(reference.substr(1), 10, byte);
  }
  for (const NamedReference& named : kNamedReferences) {
    if (named.name == reference) {
      byte = static_cast<char>(text1252::FromUnicode(named.codePoint));
      return true;
    }
  }
  return false;
}

}  // namespace

std::string DecodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      const std::size_t semicolon = text.substr(i + 1, kMaxReferenceLength + 1).find(';');
      char byte = 0;
      if (semicolon != npos && ReferenceByte(text.substr(i + 1, semicolon), byte)) {
        out += byte;
        i += semicolon + 2;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace htmltext
