#include "foundation/XmlText.h"

#include <array>

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"

namespace kivAuxiliar {
namespace {

// Accented letters and their plain forms, position by position (Windows-1252 bytes).
constexpr std::string_view kAccented = "àâêôûãõáéíóúçüîäëïöèìòùÀÂÊÔÛÃÕÁÉÍÓÚÇÜÎÄËÏÖÈÌÒÙ";
constexpr std::string_view kPlain = "aaeouaoaeioucuiaeioeiouAAEOUAOAEIOUCUIAEIOEIOU";
static_assert(kAccented.size() == kPlain.size());

struct Escape {
  char character;
  std::string_view reference;
};
constexpr std::array<Escape, 5> kEscapes = {{
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}}};

// Tab, LF and CR may stand in XML text; every other C0 control makes the document ill-formed.
constexpr bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Every byte as folding writes it: an accented letter as its plain letter, anything else outside
// printable ASCII as a blank. A table, since every field of a document goes through it.
constexpr std::array<char, 256> kFolded = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    const std::size_t at = kAccented.find(c);
    if (at != std::string_view::npos) c = kPlain[at];
    const auto byte = static_cast<unsigned char>(c);
    table[static_cast<std::size_t>(b)] = byte < 32 || byte > 126 ? ' ' : c;
  }
  return table;
}();

// The bytes PrepareXmlText writes as they are, with folding and without: nearly every field
// value is made of them alone, and such a value needs no prepared copy.
constexpr std::array<bool, 256> KeptBytes(bool foldAccents) {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    bool kept = foldAccents ? kFolded[static_cast<std::size_t>(b)] == c : !IsForbiddenControl(static_cast<unsigned char>(b));
    for (const Escape& e : kEscapes)
      if (e.character == c) kept = false;
    table[static_cast<std::size_t>(b)] = kept;
  }
  return table;
}
constexpr std::array<bool, 256> kKeptFolding = KeptBytes(true);
constexpr std::array<bool, 256> kKeptPlain = KeptBytes(false);

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsHexNumber(std::string_view digits) {
  if (digits.empty()) return false;
  for (char c : digits)
    if (HexDigitValue(c) < 0) return false;
  return true;
}

// The character of a hexadecimal reference: the number is a code point however many digits
// (leading zeros included) write it. A code point the text cannot hold (beyond Windows-1252, or
// no character at all: 0, a surrogate, beyond U+10FFFF) becomes its near character or '?', as
// any other unrepresentable character does. The digits are hexadecimal (IsHexNumber).
std::string HexReferenceCharacter(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "0" : digits.substr(first);
  // Seven significant digits already lie beyond U+10FFFF, so longer numbers need no value.
  if (significant.size() > 6) return "?";
  const auto codePoint = static_cast<char32_t>(HexToInt(significant));
  if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return "?";
  return std::string(1, static_cast<char>(text1252::FromUnicode(codePoint)));
}

// The daylight-saving seasons as the decrees published them (the rule of 2008 with its Carnival
// postponements, and the start of 2018 moved to November). The summer of 2018-2019 was the last
// one: daylight saving was abolished in April 2019. A moment outside every season here keeps
// standard time.
struct Season {
  int startYear, startMonth, startDay;
  int endYear, endMonth, endDay;
};
constexpr std::array<Season, 11> kSeasons = {{
    {2008, 10, 19, 2009, 2, 15},
    {2009, 10, 18, 2010, 2, 21},
    {2010, 10, 17, 2011, 2, 20},
    {2011, 10, 16, 2012, 2, 26},  // the third Sunday of February was the Sunday of Carnival
    {2012, 10, 21, 2013, 2, 17},
    {2013, 10, 20, 2014, 2, 16},
    {2014, 10, 19, 2015, 2, 22},  // the third Sunday of February was the Sunday of Carnival
    {2015, 10, 18, 2016, 2, 21},
    {2016, 10, 16, 2017, 2, 19},
    {2017, 10, 15, 2018, 2, 18},
    {2018, 11, 4, 2019, 2, 17},   // the start was moved from October to November
}};

const Season* SeasonStartingIn(int year) {
  for (const Season& season : kSeasons)
    if (season.startYear == year) return &season;
  return nullptr;
}

const Season* SeasonEndingIn(int year) {
  for (const Season& season : kSeasons)
    if (season.endYear == year) return &season;
  return nullptr;
}

constexpr std::array<std::string_view, 6> kWestStates = {"AC", "AM", "RR", "RO", "MT", "MS"};
constexpr std::array<std::string_view, 21> kEastStates = {
    "AP", "PA", "MA", "PI", "TO", "GO", "CE", "RN", "PB", "PE", "AL",
    "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"};
constexpr std::array<std::string_view, 11> kDaylightSavingStates = {
    "MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view uf) {
  for (std::string_view entry : list)
    if (entry == uf) return true;
  return false;
}

}  // namespace

std::string PrepareXmlText(bool collapseSpaces, std::string_view text, bool foldAccents) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (foldAccents) {
      c = kFolded[static_cast<unsigned char>(c)];
    } else if (IsForbiddenControl(static_cast<unsigned char>(c))) {
      c = ' ';
    }
    bool escaped = false;
    for (const Escape& e : kEscapes) {
      if (c == e.character) {
        out += e.reference;
        escaped = true;
        break;
      }
    }
    if (escaped) continue;
    if (collapseSpaces && c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return rtl::Trim(out);
}

bool IsXmlReady(bool collapseSpaces, std::string_view text, bool foldAccents) {
  // Keys, codes and numbers: digits stand as they are under every option, and are told eight at
  // a time.
  if (ZemoUtil::IsAllDigits(text)) return true;
  // Trimming would take a blank or control off either end.
  if (static_cast<unsigned char>(text.front()) <= ' ' || static_cast<unsigned char>(text.back()) <= ' ') return false;
  const std::array<bool, 256>& kept = foldAccents ? kKeptFolding : kKeptPlain;
  char previous = '\0';
  for (const char c : text) {
    if (!kept[static_cast<unsigned char>(c)]) return false;
    if (collapseSpaces && c == ' ' && previous == ' ') return false;
    previous = c;
  }
  return true;
}

std::string EscapeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (IsForbiddenControl(static_cast<unsigned char>(c))) c = ' ';
    bool escaped = false;
    for (const Escape& e : kEscapes) {
      if (c == e.character) {
        out += e.reference;
        escaped = true;
        break;
      }
    }
    if (!escaped) out += c;
  }
  return out;
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      if (text.substr(i, 3) == "&#x") {
        const std::size_t end = text.find(';', i + 3);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::string_view digits = text.substr(i + 3, stop - i - 3);
        // A reference that holds no number is no reference: it stays as written, and what
        // follows its "&" is read on as any other text.
        if (IsHexNumber(digits)) {
          out += HexReferenceCharacter(digits);
          i = end == std::string_view::npos ? text.size() : end + 1;
          continue;
        }
      }
      bool replaced = false;
      for (const Escape& e : kEscapes) {
        if (text.substr(i, e.reference.size()) == e.reference) {
          out += e.character;
          i += e.reference.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += text[i++];
  }
  return rtl::Trim(out);
}

int HexToInt(std::string_view hex) {
  if (hex.empty() || hex.size() > 8) rtl::RaiseInvalidInteger("$" + std::string(hex));
  std::uint32_t value = 0;
  for (char c : hex) {
    const int digit = HexDigitValue(c);
    if (digit < 0) rtl::RaiseInvalidInteger("$" + std::string(hex));
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<int>(value);
}

std::string HexPairsToText(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out += static_cast<char>(HexToInt(hex.substr(i, 2)) & 0xFF);
  return out;
}

std::string FormatXmlDateTime(TDateTime value) { return rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", value); }

std::string UTCOffsetForUF(std::string_view uf, TDateTime value) {
  if (uf == "90" || uf == "91" || uf.empty()) uf = "DF";
  if (Contains(kWestStates, uf)) return IsDaylightSavingTime(uf, value) ? "-03:00" : "-04:00";
  if (Contains(kEastStates, uf)) return IsDaylightSavingTime(uf, value) ? "-02:00" : "-03:00";
  return {};
}

bool IsDaylightSavingTime(std::string_view uf, TDateTime value) {
  if (!Contains(kDaylightSavingStates, uf)) return false;
  // The bounds are days at 00:00: the start Sunday counts whole, the end Sunday only at its
  // first instant.
  for (const Season& season : kSeasons) {
    if (value >= rtl::EncodeDate(season.startYear, season.startMonth, season.startDay) &&
        value <= rtl::EncodeDate(season.endYear, season.endMonth, season.endDay))
      return true;
  }
  return false;
}

TDateTime DaylightSavingStart(int year) {
  if (const Season* season = SeasonStartingIn(year))
    return rtl::EncodeDate(season->startYear, season->startMonth, season->startDay);
  return ThirdSunday(year, 10);
}

TDateTime ThirdSunday(int year, int month) {
  TDateTime day = rtl::EncodeDate(year, month, 1);
  while (rtl::DayOfWeek(day) != 1) day += 1;
  return day + 14;
}

TDateTime DaylightSavingEnd(int year) {
  if (const Season* season = SeasonEndingIn(year))
    return rtl::EncodeDate(season->endYear, season->endMonth, season->endDay);
  const TDateTime third = ThirdSunday(year, 2);
  const TDateTime carnivalSunday = CarnivalDate(year) - 2;
  return carnivalSunday == third ? third + 7 : third;
}

TDateTime CarnivalDate(int year) { return EasterDate(year) - 47; }

TDateTime EasterDate(int year) {
  const int a = year % 19;
  const int b = year % 4;
  const int c = year % 7;
  const int d = (19 * a + 24) % 30;
  const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
  if (d + e > 9) return rtl::EncodeDate(year, 4, d + e - 9);
  return rtl::EncodeDate(year, 3, d + e + 22);
}

}  // namespace kivAuxiliar
