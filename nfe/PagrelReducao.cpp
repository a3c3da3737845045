// Reduction of a saved NF-e consultation page to the separated page text, and the text
// operations the section and item readers find their values with.
//
// Every operation here is one forward pass (or a fixed number of them) over its input, so a
// huge or broken page costs time in proportion to its size and can never make a reader loop.
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>

#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "nfe/Pagrel.h"

namespace ZemoPagrel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// True when `name` (already upper case) stands at `at` ignoring ASCII case and is followed by a
// character that ends a tag name.
bool TagNameAt(std::string_view text, std::size_t at, std::string_view name) {
  if (at + name.size() > text.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (AsciiUpper(text[at + k]) != name[k]) return false;
  if (at + name.size() == text.size()) return true;
  const char next = text[at + name.size()];
  return next == '>' || next == '/' || IsBlankOrControl(next);
}

// Index after the element that opens at `open` ("<" + name): past the ">" of its closing tag,
// or the end of the text when it is never closed.
std::size_t EndOfElement(std::string_view text, std::size_t open, std::string_view closingUpper) {
  const std::size_t closing = FindIgnoringAsciiCase(text, closingUpper, open + 1);
  if (closing == npos) return text.size();
  const std::size_t gt = text.find('>', closing);
  return gt == npos ? text.size() : gt + 1;
}

// ---- Character references ----------------------------------------------------------------------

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

// The longest reference name worth looking at ("&#x10FFFF;" and the names above are shorter).
constexpr std::size_t kMaxReferenceLength = 10;

// The byte a numeric reference stands for; false when it is not a character.
bool NumericReferenceByte(std::string_view digits, int base, char& byte) {
  if (digits.empty() || digits.size() > 7) return false;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  if (value < 32) {
    // A control character would split the entry; it reads as the blank it renders as.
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

// ---- Number and date reading -------------------------------------------------------------------

// Sign, whole digits and decimal digits of a number text with `separator` as decimal mark,
// blanks allowed around it; false when it is not a number.
struct NumberParts {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

bool SplitNumber(std::string_view text, char separator, NumberParts& parts) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlankOrControl(text[i])) ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) parts.negative = text[i++] == '-';
  const std::size_t wholeStart = i;
  while (i < n && ZemoUtil::IsAsciiDigit(text[i])) ++i;
  parts.whole = text.substr(wholeStart, i - wholeStart);
  if (i < n && text[i] == separator) {
    const std::size_t fractionStart = ++i;
    while (i < n && ZemoUtil::IsAsciiDigit(text[i])) ++i;
    parts.fraction = text.substr(fractionStart, i - fractionStart);
  }
  while (i < n && IsBlankOrControl(text[i])) ++i;
  return i == n && !(parts.whole.empty() && parts.fraction.empty());
}

// The exact amount of the parts, rounded to four places with ties to the even one.
bool AmountOf(const NumberParts& parts, Currency& amount) {
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
  unsigned __int128 raw = 0;
  for (const char c : parts.whole) {
    raw = raw * 10 + static_cast<unsigned>(c - '0');
    if (raw > kMax) return false;
  }
  for (std::size_t k = 0; k < 4; ++k)
    raw = raw * 10 + (k < parts.fraction.size() ? static_cast<unsigned>(parts.fraction[k] - '0') : 0U);
  if (parts.fraction.size() > 4) {
    const char first = parts.fraction[4];
    const bool restNonZero = parts.fraction.substr(5).find_first_not_of('0') != npos;
    if (first > '5' || (first == '5' && (restNonZero || raw % 2 == 1))) ++raw;
  }
  if (raw > kMax) return false;
  const auto value = static_cast<std::int64_t>(raw);
  amount = Currency::FromRaw(parts.negative ? -value : value);
  return true;
}

double DoubleOf(const NumberParts& parts) {
  std::string plain(parts.whole.empty() ? "0" : parts.whole);
  if (!parts.fraction.empty()) {
    plain += '.';
    plain += parts.fraction;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size()) return 0;
  return parts.negative ? -value : value;
}

std::string WithoutDots(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '.') out += c;
  return out;
}

// A non-negative number of one or two digits.
bool ReadSmall(std::string_view s, int& value) {
  if (s.empty() || s.size() > 2 || !ZemoUtil::IsAllDigits(s)) return false;
  value = 0;
  for (const char c : s) value = value * 10 + (c - '0');
  return true;
}

// Splits at every separator; false unless there are `minParts` to `maxParts` parts.
bool SplitParts(std::string_view s, char separator, std::size_t minParts, std::size_t maxParts,
                std::array<std::string_view, 3>& parts, std::size_t& count) {
  count = 0;
  std::size_t start = 0;
  for (;;) {
    if (count == maxParts) return false;
    const std::size_t at = s.find(separator, start);
    parts[count++] = s.substr(start, at == npos ? npos : at - start);
    if (at == npos) break;
    start = at + 1;
  }
  return count >= minParts;
}

bool TryReadDateTime(std::string_view text, TDateTime& value) {
  const std::size_t blank = text.find(' ');
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  if (!SplitParts(text.substr(0, blank), '/', 3, 3, parts, count)) return false;
  int day = 0, month = 0;
  if (!ReadSmall(parts[0], day) || !ReadSmall(parts[1], month)) return false;
  if (parts[2].size() != 4 || !ZemoUtil::IsAllDigits(parts[2])) return false;
  const int year = (parts[2][0] - '0') * 1000 + (parts[2][1] - '0') * 100 + (parts[2][2] - '0') * 10 +
                   (parts[2][3] - '0');
  TDateTime date = 0;
  if (!rtl::TryEncodeDate(year, month, day, date)) return false;

  int hour = 0, minute = 0, second = 0;
  if (blank != npos) {
    // The portal writes " às " between date and time; once that is replaced by a blank, two
    // blanks stand there.
    std::string_view timePart = text.substr(blank);
    while (!timePart.empty() && timePart.front() == ' ') timePart.remove_prefix(1);
    if (!SplitParts(timePart, ':', 2, 3, parts, count)) return false;
    if (!ReadSmall(parts[0], hour) || !ReadSmall(parts[1], minute)) return false;
    if (count == 3 && !ReadSmall(parts[2], second)) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
  }
  value = date + rtl::EncodeTime(hour, minute, second, 0);
  return true;
}

// CR LF before every opening tag whose name is in the list, fed one character at a time: the
// name of a tag is collected up to the blank or ">" that ends it and written back whole.
class TagBreaker {
 public:
  TagBreaker(std::span<const std::string_view> names, std::size_t sizeHint) : names_(names) {
    out_.reserve(sizeHint + sizeHint / 8);
  }

  void Feed(char c) {
    if (!inTag_) {
      if (c == '<') inTag_ = true;
      else out_ += c;
      return;
    }
    if (c == ' ' || c == '>') {
      inTag_ = false;
      for (const std::string_view candidate : names_) {
        if (name_ == candidate) {
          out_ += "\r\n";
          break;
        }
      }
      out_ += '<';
      out_ += name_;
      name_.clear();
      out_ += c;  // the character that ended the name, written as text
      return;
    }
    name_ += c;
  }

  // The text so far; a tag still open is dropped.
  std::string Take() { return std::move(out_); }

 private:
  std::span<const std::string_view> names_;
  std::string out_;
  std::string name_;
  bool inTag_ = false;
};

struct AsciiFold {
  char operator()(char c) const { return AsciiUpper(c); }
  // Bytes outside ASCII are no letters to this mapping: it leaves them alone.
  static bool Invariant(char c) { return !ZemoUtil::IsAsciiLetter(c); }
};

struct AnsiFold {
  char operator()(char c) const { return rtl::AnsiUpperChar(c); }
  static bool Invariant(char c) { return static_cast<unsigned char>(c) < 0x80 && !ZemoUtil::IsAsciiLetter(c); }
};

// How often a character that no case mapping changes stands in page text, roughly: the scan
// anchors on the rarest one of the needle.
int Commonness(char c) {
  if (c == ' ' || c == '|' || c == '&') return 2;
  return static_cast<unsigned char>(c) < 0x80 ? 1 : 0;
}

// First index at or after `from` where `needle` stands with both sides mapped through `fold`
// (a case mapping). The readers search every label in whole sections, so the scan jumps with
// memchr to a character of the needle that the mapping leaves alone (an accented letter, a
// digit, a blank) and compares around it; a needle of letters only is scanned for its first
// letter in both cases.
template <class Fold>
std::size_t FindFolded(std::string_view text, std::string_view needle, std::size_t from, Fold fold) {
  if (needle.empty() || needle.size() > text.size() || from > text.size() - needle.size()) return npos;
  const auto matchesAt = [&](std::size_t at) {
    for (std::size_t k = 0; k < needle.size(); ++k)
      if (fold(text[at + k]) != fold(needle[k])) return false;
    return true;
  };
  std::size_t anchor = npos;
  for (std::size_t k = 0; k < needle.size(); ++k)
    if (Fold::Invariant(needle[k]) && (anchor == npos || Commonness(needle[k]) < Commonness(needle[anchor]))) anchor = k;
  const std::size_t last = text.size() - needle.size();
  if (anchor != npos) {
    for (std::size_t at = text.find(needle[anchor], from + anchor); at != npos && at - anchor <= last;
         at = text.find(needle[anchor], at + 1)) {
      if (matchesAt(at - anchor)) return at - anchor;
    }
    return npos;
  }
  const char first = fold(needle[0]);
  for (std::size_t at = from; at <= last; ++at)
    if (fold(text[at]) == first && matchesAt(at)) return at;
  return npos;
}

constexpr std::array<std::string_view, 10> kBlockTags = {"td", "tr", "li", "h1", "ul", "div", "p", "table",
                                                       "tbody", "fieldset"};

}  // namespace

// ---- Reduction ---------------------------------------------------------------------------------

std::string ReduceNFePage(std::string_view page) {
  const std::string plain = ZemoUtil::StripMarkupTags(ExtractBodyText(page));
  std::string joined;
  joined.reserve(plain.size());
  std::size_t at = 0;
  while (at < plain.size()) {
    // A line ends at CR, at LF or at CR LF.
    std::size_t end = plain.find_first_of("\r\n", at);
    if (end == npos) end = plain.size();
    std::string_view line = std::string_view(plain).substr(at, end - at);
    at = end + 1;
    if (end < plain.size() && plain[end] == '\r' && at < plain.size() && plain[at] == '\n') ++at;

    while (!line.empty() && IsBlankOrControl(line.front())) line.remove_prefix(1);
    std::string_view trimmed = line;
    while (!trimmed.empty() && IsBlankOrControl(trimmed.back())) trimmed.remove_suffix(1);
    if (trimmed.empty() || trimmed == "&nbsp;") continue;
    // Script and style elements are gone already, so every remaining line is page text and is
    // kept even when it holds braces or words such as "documento".
    if (trimmed.find('&') == npos) {
      joined += trimmed;
    } else {
      const std::string entry = DecodeCharacterReferences(rtl::StringReplace(trimmed, "&nbsp;", ""));
      joined += rtl::TrimRight(entry);
    }
    joined += kEntrySeparator;
  }
  // The result is a string list's text: cut at a NUL and ended by CR LF.
  TStringList list;
  list.SetText(joined);
  return list.Text();
}

std::string ExtractBodyText(std::string_view page) {
  // 1-based positions as the rule states them: the body starts after the first ">" at or after
  // the end of "<BODY " (position 6 without one) and ends at the last "</BODY" after that.
  const std::size_t bodyTag = FindIgnoringAsciiCase(page, "<BODY ");
  std::size_t start = bodyTag == npos ? 6 : bodyTag + 1 + 6;
  const std::size_t gt = start - 1 < page.size() ? page.find('>', start - 1) : npos;
  start = gt == npos ? 1 : gt + 2;
  std::size_t end = start;
  for (std::size_t i = page.size() >= 6 ? page.size() - 6 : 0; page.size() >= 6 && i >= start; --i) {
    if (FindIgnoringAsciiCase(page.substr(i, 6), "</BODY") == 0) {
      end = i + 1;
      break;
    }
  }
  const std::string_view body = end > start ? page.substr(start - 1, end - start) : std::string_view();
  // RemoveLineBreaks, CollapseSpaces and BreakBeforeBlockTags in one pass: pages can be large.
  const std::string markup = RemoveScriptAndStyle(body);
  TagBreaker breaker(kBlockTags, markup.size());
  char previous = 0;
  for (const char c : markup) {
    if (c == '\r' || c == '\n' || (c == ' ' && previous == ' ')) continue;
    breaker.Feed(c);
    previous = c;
  }
  return breaker.Take();
}

std::string RemoveScriptAndStyle(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t at = text.find('<');
  while (at != npos) {
    std::size_t skipTo = npos;
    if (TagNameAt(text, at + 1, "SCRIPT")) skipTo = EndOfElement(text, at, "</SCRIPT");
    else if (TagNameAt(text, at + 1, "STYLE")) skipTo = EndOfElement(text, at, "</STYLE");
    if (skipTo == npos) {
      at = text.find('<', at + 1);
      continue;
    }
    out.append(text.substr(copied, at - copied));
    copied = skipTo;
    at = skipTo < text.size() ? text.find('<', skipTo) : npos;
  }
  out.append(text.substr(copied < text.size() ? copied : text.size()));
  return out;
}

std::string RemoveLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string CollapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string BreakBeforeTags(std::string_view text, std::initializer_list<std::string_view> names) {
  TagBreaker breaker(std::span<const std::string_view>(names.begin(), names.size()), text.size());
  for (const char c : text) breaker.Feed(c);
  return breaker.Take();
}

std::string BreakBeforeBlockTags(std::string_view text) {
  TagBreaker breaker(kBlockTags, text.size());
  for (const char c : text) breaker.Feed(c);
  return breaker.Take();
}

std::string MultiReplace(std::string_view text, const std::vector<std::string>& searches,
                         const std::vector<std::string>& replacements) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (std::size_t k = 0; k < searches.size(); ++k) {
      const std::string& search = searches[k];
      if (search.empty() || search[0] != text[i] || text.compare(i, search.size(), search) != 0) continue;
      if (k < replacements.size()) out += replacements[k];
      i += search.size();
      replaced = true;
      break;
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string DecodeCharacterReferences(std::string_view text) {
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

// ---- Searches ----------------------------------------------------------------------------------

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from) {
  return FindFolded(text, needle, from, AsciiFold{});
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  return FindFolded(text, needle, from, AnsiFold{});
}

std::string_view FromTitle(std::string_view text, std::string_view title) {
  const std::size_t at = FindIgnoringCase(text, title);
  return at == npos ? std::string_view() : text.substr(at);
}

int IntegerOr(std::string_view text, int fallback) { return rtl::StrToIntDef(text, fallback); }

// ---- Text operations ---------------------------------------------------------------------------

void SplitAtSection(std::string_view title, std::string_view text, std::string& rest, std::string& before) {
  const std::string trimmed = rtl::Trim(title);
  const std::size_t at = FindIgnoringCase(text, trimmed);
  if (at == npos) {
    before.clear();
    return;
  }
  // `text` may view `rest`, so both results are made before either is stored.
  std::string newBefore(text.substr(0, at));
  std::string newRest(text.substr(at));
  rest = std::move(newRest);
  before = std::move(newBefore);
}

std::string LabelValue(std::string_view text, std::string_view label, int width) {
  const std::string trimmed = rtl::Trim(label);
  const std::size_t at = FindIgnoringAsciiCase(text, trimmed);
  if (at == npos) return {};
  const std::size_t start = at + trimmed.size();
  if (width > 0) return rtl::Trim(text.substr(start, static_cast<std::size_t>(width)));
  const std::size_t end = text.find(kEntrySeparator, start);
  if (end == npos) return {};
  return rtl::Trim(text.substr(start, end - start));
}

std::string FirstLabelValue(std::string_view text, std::initializer_list<std::string_view> labels, int width) {
  for (const std::string_view label : labels) {
    std::string value = LabelValue(text, label, width);
    if (!value.empty()) return value;
  }
  return {};
}

double ParsePageNumber(std::string_view text, bool dotIsDecimal) {
  if (dotIsDecimal) return ParseCommaDecimal(rtl::StringReplace(text, ".", ","));
  return ParseCommaDecimal(WithoutDots(text));
}

double ParseCommaDecimal(std::string_view text) {
  NumberParts parts;
  return SplitNumber(text, ',', parts) ? DoubleOf(parts) : 0;
}

Currency ParsePageAmount(std::string_view text) { return ParseCommaAmount(WithoutDots(text)); }

Currency ParseCommaAmount(std::string_view text) {
  NumberParts parts;
  Currency amount;
  if (!SplitNumber(text, ',', parts) || !AmountOf(parts, amount)) return Currency();
  return amount;
}

TDateTime ParsePageDateTime(std::string_view text) {
  const std::string trimmed = rtl::Trim(text);
  TDateTime value = 0;
  if (trimmed.empty() || !TryReadDateTime(trimmed, value)) return 0;
  return value;
}

std::string TextAfterFirst(std::string_view text, std::string_view marker) {
  const std::size_t at = marker.empty() ? npos : text.find(marker);
  return std::string(at == npos ? text : text.substr(at + marker.size()));
}

std::string TextAfterNth(std::string_view text, std::string_view marker, int n) {
  for (int k = 0; k < n && !marker.empty(); ++k) {
    const std::size_t at = text.find(marker);
    if (at == npos) break;
    text.remove_prefix(at + marker.size());
  }
  return std::string(text);
}

void SplitIntoList(std::string_view text, std::string_view delimiter, TStringList& list) {
  if (delimiter.empty() || text.empty()) return;
  std::string collected;
  std::size_t i = 0;
  for (;;) {
    const std::size_t left = text.size() - i;
    if (left <= delimiter.size()) {
      const std::string_view tail = text.substr(i);
      if (tail == delimiter) {
        list.Add(std::move(collected));
        list.Add(std::string());
      } else {
        list.Add(collected + std::string(tail));
      }
      return;
    }
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      list.Add(std::move(collected));
      collected.clear();
      i += delimiter.size();
    } else {
      collected += text[i++];
    }
  }
}

std::string SplitPart(std::string_view text, std::string_view delimiter, bool last, int index) {
  TStringList parts;
  SplitIntoList(text, delimiter, parts);
  if (parts.Count() == 0) return {};
  if (last) return parts[parts.Count() - 1];
  return index >= 0 && index < parts.Count() ? parts[index] : std::string();
}

std::string DropTail(std::string_view text, int n) {
  if (n < 1) return std::string(text);
  return rtl::Copy(text, 1, static_cast<long long>(text.size()) - n - 1);
}

StreetAndNumber SplitStreetAndNumber(std::string_view address) {
  StreetAndNumber result;
  const std::size_t comma = address.rfind(',');
  const std::string_view number = comma == npos ? std::string_view() : address.substr(comma + 1);
  if (comma == npos || rtl::Trim(number).empty()) {
    result.street = std::string(address);
    return result;
  }
  result.street = std::string(address.substr(0, comma));
  result.number = std::string(number);
  result.hasNumber = true;
  return result;
}

}  // namespace ZemoPagrel
